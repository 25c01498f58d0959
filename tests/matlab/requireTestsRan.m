function counts = requireTestsRan(results, where, report)
%REQUIRETESTSRAN  Fail a test run that ran no test, passed none or failed one.
%   COUNTS = REQUIRETESTSRAN(RESULTS, WHERE) takes the results of a run of
%   the suite: the matlab.unittest.TestResult array of runtests or of a
%   TestRunner (MATLAB), or a struct with the fields passed, failed and
%   skipped (run_script_tests, Octave). WHERE names the suite in the
%   messages. It prints "matlab-tests: N passed, M failed, K skipped" and
%   returns those counts as a struct, and raises
%     requireTestsRan:noTests     when the run holds no test at all (an
%                                 empty or misplaced test folder),
%     requireTestsRan:nonePassed  when no test passed (every one filtered),
%     requireTestsRan:failed      when a test failed,
%   so that a run cannot pass without a test that passed. buildfile.m's test
%   task and the Octave run of the suite both call it.
%   REQUIRETESTSRAN(RESULTS, WHERE, REPORT) calls REPORT(COUNTS) first, before
%   any error (buildfile.m writes the counts into the CI job's summary).
  if isstruct(results) && isfield(results, 'passed')
    counts = struct('passed', results.passed, 'failed', results.failed, ...
                    'skipped', results.skipped);
  else
    counts = struct('passed', nnz([results.Passed]), 'failed', nnz([results.Failed]), ...
                    'skipped', nnz([results.Incomplete] & ~[results.Failed]));
  end
  fprintf('matlab-tests: %d passed, %d failed, %d skipped\n', counts.passed, counts.failed, ...
          counts.skipped);
  if nargin >= 3
    report(counts);
  end
  total = counts.passed + counts.failed + counts.skipped;
  if total == 0
    error('requireTestsRan:noTests', 'no test ran in %s: the suite is empty.', where);
  end
  if counts.failed > 0
    error('requireTestsRan:failed', '%d of %d tests failed in %s.', counts.failed, total, where);
  end
  if counts.passed == 0
    error('requireTestsRan:nonePassed', 'none of the %d tests in %s passed (%d skipped).', ...
          total, where, counts.skipped);
  end
end

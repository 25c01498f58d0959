function assertSuccess(results)
% Octave stand-in of assertSuccess on TestResult: an error when a test failed.
  if any([results.Failed])
    error('assertSuccess_standin:failed', '%d tests failed.', nnz([results.Failed]));
  end
end

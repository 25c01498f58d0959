function [ok, results] = run_script_tests(folder, varargin)
%RUN_SCRIPT_TESTS  Run MATLAB script-based and function-based tests in Octave.
%   RUN_SCRIPT_TESTS(FOLDER) runs every test*.m and *test.m file in FOLDER
%   the way MATLAB's runtests runs them:
%   - a script: the code before the first %% line is the shared setup, and
%     each %% section is one test, run in a workspace of its own after a
%     fresh run of the shared setup; a script without sections is one test;
%   - a function-based test (a function file that returns
%     functiontests(localfunctions)): each local function whose name starts
%     or ends with "test" is one test, called with a test case that offers
%     assumeTrue(CONDITION, MESSAGE) and assumeFail(MESSAGE). A failed
%     assumption filters the test: it is reported as skipped, with its
%     message, as MATLAB reports it as incomplete.
%   Prints one line per test, PASS, FAIL or SKIP with the file and the test's
%   title (and the error or the assumption for the last two), then
%   "matlab-tests: N passed, M failed, K skipped", and raises an error when
%   no test ran, none passed or one failed (requireTestsRan, the check of
%   buildfile.m's test task).
%   RUN_SCRIPT_TESTS(FOLDER, FILE...) runs only the named files.
%   OK = RUN_SCRIPT_TESTS(...) returns true when no test failed and at least
%   one passed, and raises nothing. [OK, RESULTS] = RUN_SCRIPT_TESTS(...)
%   also returns one struct per test with the fields of MATLAB's TestResult
%   that requireTestsRan reads: Name, Passed, Failed and Incomplete.
  if nargin < 1 || strcmp(folder, '--help')
    help('run_script_tests');
    return;
  end
  if isempty(varargin)
    files = [dir(fullfile(folder, 'test*.m')); dir(fullfile(folder, '*test.m'))];
    names = {};
    if ~isempty(files)
      names = unique({files.name});
    end
  else
    names = varargin;
  end
  here = fileparts(mfilename('fullpath'));
  if exist('functiontests') == 0
    addpath(fullfile(here, 'runtests_standin'));
  end
  if exist('requireTestsRan') == 0
    addpath(fullfile(here, 'matlab'));
  end
  passed = 0;
  failed = 0;
  skipped = 0;
  results = struct('Name', {}, 'Passed', {}, 'Failed', {}, 'Incomplete', {});
  for f = 1:numel(names)
    text = fileread(fullfile(folder, names{f}));
    [~, base] = fileparts(names{f});
    [titles, runs] = testsOf(base, text);
    for k = 1:numel(titles)
      started = tic;
      [message, skip] = runs{k}();
      results(end + 1) = struct('Name', [base ' > ' titles{k}], 'Passed', ~skip && isempty(message), ...
                                'Failed', ~skip && ~isempty(message), 'Incomplete', skip);
      if skip
        skipped = skipped + 1;
        fprintf('SKIP %s > %s (%.2f s)\n     %s\n', base, titles{k}, toc(started), message);
      elseif isempty(message)
        passed = passed + 1;
        fprintf('PASS %s > %s (%.2f s)\n', base, titles{k}, toc(started));
      else
        failed = failed + 1;
        fprintf('FAIL %s > %s (%.2f s)\n     %s\n', base, titles{k}, toc(started), ...
                strrep(message, sprintf('\n'), sprintf('\n     ')));
      end
    end
  end
  counts = struct('passed', passed, 'failed', failed, 'skipped', skipped);
  if nargout > 0
    if nargout < 2   % with the results, the caller reports them (requireTestsRan)
      fprintf('matlab-tests: %d passed, %d failed, %d skipped\n', passed, failed, skipped);
    end
    ok = failed == 0 && passed > 0;
  else
    requireTestsRan(counts, folder);   % what buildfile.m's test task requires of a run
  end
end

function [titles, runs] = testsOf(base, text)
% The tests of one file: their titles, and for each a function that runs it
% and returns [message, skipped].
  code = regexprep(text, '^(\s*(%[^\n]*)?\n)*', '');
  if ~isempty(regexp(code, '^\s*function\>', 'once'))
    tests = feval(base);
    titles = cellfun(@(h) regexprep(func2str(h), '^@', ''), tests, 'UniformOutput', false);
    run = @runFunctionTest;   % a handle made here: a subfunction is not seen from inside @()
    runs = cellfun(@(h) @() run(h), tests, 'UniformOutput', false);
    if isempty(tests)
      titles = {'(the test functions)'};
      runs = {@() deal('no local function starts or ends with "test"', false)};
    end
    return;
  end
  [setup, titles, bodies] = splitSections(text);
  run = @runSection;
  runs = cellfun(@(b) @() run([setup b]), bodies, 'UniformOutput', false);
end

function [message, skipped] = runFunctionTest(handle)
  testCase = struct('assumeTrue', @assumeTrue, 'assumeFail', @assumeFail);
  message = '';
  skipped = false;
  try
    handle(testCase);
  catch err
    message = err.message;
    skipped = strcmp(err.identifier, 'run_script_tests:assumptionFailed');
    if ~skipped && ~isempty(err.identifier)
      message = sprintf('%s (%s)', message, err.identifier);
    end
  end
end

function assumeTrue(condition, message)
  if nargin < 2
    message = 'assumeTrue: the condition is false';
  end
  if ~(islogical(condition) || isnumeric(condition)) || ~isscalar(condition) || ~condition
    error('run_script_tests:assumptionFailed', '%s', message);
  end
end

function assumeFail(message)
  if nargin < 1
    message = 'assumeFail';
  end
  error('run_script_tests:assumptionFailed', '%s', message);
end

function [setup, titles, bodies] = splitSections(text)
% The shared setup, and the title and code of each section. A section starts
% at a line whose first non-blank characters are %% followed by a blank or
% the end of the line; its title is the rest of that line.
  lines = regexp(text, '\r?\n', 'split');
  starts = find(~cellfun(@isempty, regexp(lines, '^\s*%%(\s|$)', 'once')));
  if isempty(starts)
    setup = '';
    titles = {'(the whole file)'};
    bodies = {joinLines(lines)};
    return;
  end
  % Blank lines keep the line numbers of each section's code where they are
  % in the file.
  setup = joinLines(lines(1:starts(1) - 1));
  titles = cell(1, numel(starts));
  bodies = cell(1, numel(starts));
  ends = [starts(2:end) - 1, numel(lines)];
  for k = 1:numel(starts)
    titles{k} = strtrim(regexprep(lines{starts(k)}, '^\s*%%', ''));
    if isempty(titles{k})
      titles{k} = sprintf('section %d', k);
    end
    bodies{k} = joinLines(lines(starts(k) + 1:ends(k)));
  end
end

function s = joinLines(lines)
  s = sprintf('%s\n', lines{:});
end

function [message, skipped] = runSection(mexkitSectionCode)
% Runs the code in this function's own workspace, new on every call; returns
% '' or the error it raised. A script section has no assumptions.
  message = '';
  skipped = false;
  try
    eval(mexkitSectionCode);
  catch err
    message = err.message;
    if ~isempty(err.identifier)
      message = sprintf('%s (%s)', message, err.identifier);
    end
  end
end

function ok = run_script_tests(folder, varargin)
%RUN_SCRIPT_TESTS  Run MATLAB script-based tests in Octave, one test per section.
%   RUN_SCRIPT_TESTS(FOLDER) runs every test*.m and *test.m script in FOLDER
%   the way MATLAB's runtests runs script-based tests: the code before the
%   first %% line is the shared setup, and each %% section is one test, run
%   in a workspace of its own after a fresh run of the shared setup. A file
%   without sections is one test. Prints one line per test, PASS or FAIL
%   with the file and the section title (and the error for a failure), then
%   "matlab-tests: N passed, M failed", and raises an error when a test
%   failed or none was found.
%   RUN_SCRIPT_TESTS(FOLDER, FILE...) runs only the named files.
%   OK = RUN_SCRIPT_TESTS(...) returns true when every test passed.
  if nargin < 1 || strcmp(folder, '--help')
    help('run_script_tests');
    return;
  end
  if isempty(varargin)
    files = [dir(fullfile(folder, 'test*.m')); dir(fullfile(folder, '*test.m'))];
    names = unique({files.name});
  else
    names = varargin;
  end
  passed = 0;
  failed = 0;
  for f = 1:numel(names)
    text = fileread(fullfile(folder, names{f}));
    [setup, titles, bodies] = splitSections(text);
    [~, base] = fileparts(names{f});
    for k = 1:numel(titles)
      started = tic;
      message = runSection([setup bodies{k}]);
      if isempty(message)
        passed = passed + 1;
        fprintf('PASS %s > %s (%.2f s)\n', base, titles{k}, toc(started));
      else
        failed = failed + 1;
        fprintf('FAIL %s > %s (%.2f s)\n     %s\n', base, titles{k}, toc(started), ...
                strrep(message, sprintf('\n'), sprintf('\n     ')));
      end
    end
  end
  fprintf('matlab-tests: %d passed, %d failed\n', passed, failed);
  if nargout > 0
    ok = failed == 0 && passed > 0;
  elseif failed > 0 || passed == 0
    error('run_script_tests:failed', '%d of %d tests failed in %s', failed, ...
          passed + failed, folder);
  end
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

function message = runSection(mexkitSectionCode)
% Runs the code in this function's own workspace, new on every call; returns
% '' or the error it raised.
  message = '';
  try
    eval(mexkitSectionCode);
  catch err
    message = err.message;
    if ~isempty(err.identifier)
      message = sprintf('%s (%s)', message, err.identifier);
    end
  end
end

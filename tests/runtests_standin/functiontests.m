function tests = functiontests(handles)
%FUNCTIONTESTS  Octave stand-in of MATLAB's functiontests, for run_script_tests.
%   TESTS = FUNCTIONTESTS(HANDLES) returns the handles among HANDLES (the
%   local functions of a function-based test file) whose names start or end
%   with "test", any case, as MATLAB picks its test functions. Only
%   run_script_tests puts this folder on the path, and only in Octave.
  names = cellfun(@func2str, handles, 'UniformOutput', false);
  names = regexprep(names, '^@', '');
  keep = ~cellfun(@isempty, regexpi(names, '^test|test$', 'once'));
  tests = handles(keep);
end

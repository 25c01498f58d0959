function plan = buildplan(tasks)
%BUILDPLAN  Octave stand-in of MATLAB's buildplan, for tests/test_buildfile_octave.m.
%   buildfile.m's main function calls BUILDPLAN(localfunctions): the stand-in
%   keeps the task functions in the global BUILDTOOL_STANDIN.tasks (a struct
%   of handles named after the tasks: mexTask as mex, and so on) and stops
%   the build file there with the error buildplan_standin:recorded, so that
%   a test can call a task function as the build tool would.
  global BUILDTOOL_STANDIN
  BUILDTOOL_STANDIN.tasks = struct();
  for k = 1:numel(tasks)
    name = regexprep(func2str(tasks{k}), '^@', '');
    if numel(name) > 4 && strcmp(name(end - 3:end), 'Task')
      BUILDTOOL_STANDIN.tasks.(name(1:end - 4)) = tasks{k};
    end
  end
  plan = [];
  error('buildplan_standin:recorded', 'buildplan stand-in: %d tasks recorded.', ...
        numel(fieldnames(BUILDTOOL_STANDIN.tasks)));
end

% The MATLAB test suite (tests/matlab) run in Octave, one test per section,
% with the worked example's chain (example/) on the path.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, 'matlab'), fullfile(here, '..', 'host', 'testing', 'matlab'));
addpath(fullfile(here, '..', 'example'));
% The modules' loop references and case lists (<folder>/ref<Name>.m, ...),
% after the plug-ins.
[~, folders] = mexkit.moduleList();
for k = 1:numel(folders)
  addpath(fullfile(here, '..', folders{k}), '-end');
end
run_script_tests(fullfile(here, 'matlab'));

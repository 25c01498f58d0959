% The MATLAB test suite (tests/matlab) run in Octave, one test per section,
% with the worked example's chain (example/) on the path.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, 'matlab'));
addpath(fullfile(here, '..', 'example'));
% The loops of the modules' own test cases, after the plug-ins.
addpath(fullfile(here, '..', 'pairwise_weights'), '-end');
run_script_tests(fullfile(here, 'matlab'));

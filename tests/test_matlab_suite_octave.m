% The MATLAB test suite (tests/matlab) run in Octave, one test per section,
% with the worked example's chain (example/) on the path.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, 'matlab'));
addpath(fullfile(here, '..', 'example'));
run_script_tests(fullfile(here, 'matlab'));

% buildfile.m's test task in Octave, against stand-ins of MATLAB's build tool
% and test framework (buildtool_standin/: buildplan hands over the task
% functions, the TestRunner runs the folder with run_script_tests): the task
% passes on the real suite and writes the counts into the step summary, and
% fails on an empty suite, on a suite whose only test is filtered by an
% assumption and on one with a failing test; and test_large_dims.m skips
% where the host does not hand an array to the module, fails otherwise.
1;
here = fileparts(mfilename('fullpath'));
root = fileparts(here);
addpath(fullfile(here, 'buildtool_standin'));
addpath(here);
addpath(fullfile(here, 'matlab'));   % requireTestsRan
addpath(fullfile(root, 'example'));
global BUILDTOOL_STANDIN
confirm_recursive_rmdir(false);

function tasks = tasksOf(buildfileDir)
% The task functions of the buildfile.m in buildfileDir, as the build tool
% would get them.
  global BUILDTOOL_STANDIN
  BUILDTOOL_STANDIN = struct('tasks', struct(), 'plugins', {{}});
  old = cd(buildfileDir);
  id = '';
  try
    buildfile();
  catch err
    id = err.identifier;
  end
  cd(old);
  assert(id, 'buildplan_standin:recorded');
  tasks = BUILDTOOL_STANDIN.tasks;
  assert(all(isfield(tasks, {'mex', 'test', 'package', 'clean'})));
end

function id = runTask(task)
% The error id the task raised ('' when none).
  id = '';
  try
    task([]);
  catch err
    id = err.identifier;
    printf('the task raised %s: %s\n', id, err.message);
  end
end

% The real suite, through the checkout's own buildfile.m.
summary = [tempname() '.md'];
setenv('GITHUB_STEP_SUMMARY', summary);
tasks = tasksOf(root);
assert(runTask(tasks.test), '');
junit = BUILDTOOL_STANDIN.plugins{1};
assert(junit.file, fullfile(root, 'test-results', 'matlab', 'results.xml'));
text = fileread(summary);
counts = regexp(text, 'tests/matlab: (\d+) tests, (\d+) passed, 0 failed, (\d+) skipped', 'tokens', 'once');
assert(! isempty(counts), 'no test counts in the step summary:\n%s', text);
assert(str2double(counts{1}) > 0);
assert(str2double(counts{1}), str2double(counts{2}) + str2double(counts{3}));
delete(summary);
setenv('GITHUB_STEP_SUMMARY', '');
rmdir(fullfile(root, 'test-results'), 's');

% A copy of buildfile.m beside suites that must fail: an empty tests/matlab,
% one whose only test is filtered, one with a failing section.
suites = {{}, 'requireTestsRan:noTests';
          {'test_filtered.m', sprintf(['function tests = test_filtered\n' ...
             '  tests = functiontests(localfunctions);\nend\n' ...
             'function testNeedsMore(testCase)\n  testCase.assumeFail(''not on this host'');\nend\n'])}, ...
          'requireTestsRan:nonePassed';
          {'test_failing.m', sprintf('%%%% passes\nassert(true);\n%%%% fails\nassert(false, ''on purpose'');\n')}, ...
          'requireTestsRan:failed'};
for k = 1:rows(suites)
  copy = tempname();
  mkdir(fullfile(copy, 'tests', 'matlab'));
  copyfile(fullfile(root, 'buildfile.m'), copy);
  files = suites{k, 1};
  for f = 1:2:numel(files)
    fid = fopen(fullfile(copy, 'tests', 'matlab', files{f}), 'w');
    fputs(fid, files{f + 1});
    fclose(fid);
  end
  clear buildfile
  tasks = tasksOf(copy);
  assert(runTask(tasks.test), suites{k, 2});
  clear buildfile test_filtered test_failing
  rmdir(copy, 's');
end
% test_large_dims.m filters (skips) a case the host does not hand to the
% module, and fails one where the module raises nothing or another of its
% errors: a stand-in normalizeColumns.m shadows the plug-in to act each part.
fakes = {'error(''MATLAB:hostRefused'', ''refused before the plug-in'');', 'Incomplete';
         '', 'Failed';
         'error(''normalizeColumns:notRealDouble'', ''another error'');', 'Failed'};
for k = 1:rows(fakes)
  fake = tempname();
  mkdir(fake);
  fid = fopen(fullfile(fake, 'normalizeColumns.m'), 'w');
  fprintf(fid, 'function normalizeColumns(varargin)\n  %s\nend\n', fakes{k, 1});
  fclose(fid);
  addpath(fake);
  [~, r] = run_script_tests(fullfile(here, 'matlab'), 'test_large_dims.m');
  rmpath(fake);
  clear normalizeColumns
  rmdir(fake, 's');
  assert(numel(r), 1);
  assert(r.(fakes{k, 2}), sprintf('a stand-in normalizeColumns doing "%s" did not make the test %s', ...
         fakes{k, 1}, fakes{k, 2}));
end
disp('buildfile test task: passes on the suite, fails on an empty, filtered or failing one');

function plan = buildfile
%BUILDFILE  The tasks of MATLAB's build tool for mexkit (R2022b and later).
%   buildtool mex      compiles the modules into toolbox/ (build_modules)
%   buildtool test     runs tests/matlab against toolbox/ (after mex) and
%                      writes JUnit XML to test-results/matlab/results.xml
%   buildtool package  writes dist/mexkit-<version>.mltbx from toolbox/
%                      (after test; needs R2023a or later)
%   buildtool clean    removes toolbox/, test-results/ and dist/*.mltbx
%   buildtool          runs test, and mex before it.
  plan = buildplan(localfunctions);
  plan('test').Dependencies = 'mex';
  plan('package').Dependencies = 'test';
  plan.DefaultTasks = 'test';
end

function mexTask(~)
% Compile the modules of modules.txt into toolbox/. The compiler is chosen in this
% session, the one that builds: the one mex is set up with, or, when the
% environment variable MEXKIT_MEX_COMPILER names one (e.g. mingw), the
% installed C++ configuration of that name (build_modules). The compiler mex
% used goes into the log and into the job's step summary.
  root = fileparts(mfilename('fullpath'));
  [ok, compiler] = build_modules(fullfile(root, 'toolbox'));
  stepSummary(sprintf('- MATLAB %s (%s), mex compiler: %s', version('-release'), ...
                      computer('arch'), compiler));
  if ~ok
    error('buildfile:mexFailed', 'build_modules did not build every module; see its messages above.');
  end
end

function testTask(~)
% Run the tests of tests/matlab against the modules in toolbox/. The run
% fails when the suite is empty, when no test passed (every one filtered by
% an assumption) or when one failed (requireTestsRan), and the counts go into
% the job's step summary.
  root = fileparts(mfilename('fullpath'));
  folder = fullfile(root, 'tests', 'matlab');
  addpath(fullfile(root, 'toolbox'), folder, fullfile(root, 'example'), ...
          fullfile(root, 'host', 'testing', 'matlab'));
  % The modules' loop references and case lists (<folder>/ref<Name>.m, ...),
  % after the plug-ins.
  [~, folders] = mexkit.moduleList();
  for k = 1:numel(folders)
    addpath(fullfile(root, folders{k}), '-end');
  end
  results = fullfile(root, 'test-results', 'matlab');
  if ~exist(results, 'dir')
    mkdir(results);
  end
  suite = matlab.unittest.TestSuite.fromFolder(folder);
  runner = matlab.unittest.TestRunner.withTextOutput;
  runner.addPlugin(matlab.unittest.plugins.XMLPlugin.producingJUnitFormat( ...
      fullfile(results, 'results.xml')));
  outcome = runner.run(suite);
  requireTestsRan(outcome, folder, @(counts) stepSummary(sprintf( ...
      '- tests/matlab: %d tests, %d passed, %d failed, %d skipped', numel(outcome), ...
      counts.passed, counts.failed, counts.skipped)));
  assertSuccess(outcome);
end

function stepSummary(line)
% One line of Markdown for the CI job's summary page, when there is one
% (GITHUB_STEP_SUMMARY names its file); always printed.
  fprintf('%s\n', line);
  file = getenv('GITHUB_STEP_SUMMARY');
  if ~isempty(file)
    f = fopen(file, 'a');
    if f >= 0
      fprintf(f, '%s\n', line);
      fclose(f);
    end
  end
end

function packageTask(~)
% A toolbox file of toolbox/: this platform's plug-ins, the help files and
% Contents.m. (Every local function whose name ends in Task is a task;
% stepSummary is a helper.)
  if isMATLABReleaseOlderThan('R2023a')
    error('buildfile:tooOld', ['buildtool package needs MATLAB R2023a or later ' ...
          '(matlab.addons.toolbox.ToolboxOptions); this is %s.'], version('-release'));
  end
  root = fileparts(mfilename('fullpath'));
  % The version of project(mexkit VERSION ...) in CMakeLists.txt, which line
  % 2 of Contents.m must repeat.
  token = regexp(fileread(fullfile(root, 'CMakeLists.txt')), ...
                 'project\(\s*mexkit\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)', 'tokens', 'once');
  if isempty(token)
    error('buildfile:noVersion', 'CMakeLists.txt has no project(mexkit VERSION x.y.z) line.');
  end
  number = token{1};
  lines = [regexp(fileread(fullfile(root, 'Contents.m')), '\r?\n', 'split'), {''}];
  if isempty(regexp(lines{2}, ['^% Version ' regexptranslate('escape', number) ' '], 'once'))
    error('buildfile:versionMismatch', ...
          'CMakeLists.txt says version %s, but line 2 of Contents.m says "%s".', number, lines{2});
  end
  opts = matlab.addons.toolbox.ToolboxOptions(fullfile(root, 'toolbox'), ...
                                              '2bbed5fa-24d8-408d-9881-84695a37688d');
  opts.ToolboxName = 'mexkit';
  opts.ToolboxVersion = number;
  opts.Summary = 'Fast, exact numeric modules: pyramid reduction, local maxima, weights.';
  names = mexkit.moduleList();
  opts.Description = sprintf('%d MEX modules in C++17: %s and %s, exact to the bit.', ...
                             numel(names), strjoin(names(1:end - 1), ', '), names{end});
  opts.MinimumMatlabRelease = 'R2022b';
  % Only the platform the plug-ins in toolbox/ were built for: computer('arch')
  % is win64, glnxa64, maci64 (Intel) or maca64 (Apple silicon, which has a
  % field of its own from R2023b).
  arch = computer('arch');
  opts.SupportedPlatforms.Win64 = strcmp(arch, 'win64');
  opts.SupportedPlatforms.Glnxa64 = strcmp(arch, 'glnxa64');
  opts.SupportedPlatforms.Maci64 = strcmp(arch, 'maci64');
  if isfield(opts.SupportedPlatforms, 'Maca64')
    opts.SupportedPlatforms.Maca64 = strcmp(arch, 'maca64');
  elseif strcmp(arch, 'maca64')
    error('buildfile:noMaca64', ['this release''s ToolboxOptions has no Maca64 platform; ' ...
          'package the Apple silicon plug-ins with R2023b or later.']);
  end
  opts.SupportedPlatforms.MatlabOnline = false;
  if ~exist(fullfile(root, 'dist'), 'dir')
    mkdir(fullfile(root, 'dist'));
  end
  opts.OutputFile = fullfile(root, 'dist', ['mexkit-' number '.mltbx']);
  matlab.addons.toolbox.packageToolbox(opts);
  stepSummary(sprintf('- toolbox file: dist/mexkit-%s.mltbx (%s)', number, arch));
end

function cleanTask(~)
% Remove what the other tasks wrote.
  root = fileparts(mfilename('fullpath'));
  folders = {'toolbox', 'test-results'};
  for k = 1:numel(folders)
    if exist(fullfile(root, folders{k}), 'dir')
      rmdir(fullfile(root, folders{k}), 's');
    end
  end
  if ~isempty(dir(fullfile(root, 'dist', '*.mltbx')))
    delete(fullfile(root, 'dist', '*.mltbx'));
  end
end

function runner = withTextOutput()
% Octave stand-in of matlab.unittest.TestRunner.withTextOutput: addPlugin
% records the plug-in in the global BUILDTOOL_STANDIN.plugins, run runs the
% suite's folder with run_script_tests and returns its TestResult-like
% results.
  runner = struct('addPlugin', @addPlugin, 'run', @run);
end

function addPlugin(plugin)
  global BUILDTOOL_STANDIN
  BUILDTOOL_STANDIN.plugins{end + 1} = plugin;
end

function results = run(suite)
  [~, results] = run_script_tests(suite.folder);
end

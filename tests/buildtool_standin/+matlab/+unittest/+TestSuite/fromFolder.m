function suite = fromFolder(folder)
% Octave stand-in of matlab.unittest.TestSuite.fromFolder: the folder, whose
% tests the stand-in runner runs with run_script_tests.
  suite = struct('folder', folder);
end

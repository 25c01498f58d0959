function plugin = producingJUnitFormat(file)
% Octave stand-in of matlab.unittest.plugins.XMLPlugin.producingJUnitFormat:
% the file it would write.
  plugin = struct('kind', 'JUnit', 'file', file);
end

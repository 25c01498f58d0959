function [names, folders] = module_list()
% The modules the toolbox has, from modules.txt at the root: a row cell array
% of function names and one of their folders, in the file's order.
  root = fileparts(fileparts(mfilename('fullpath')));
  text = fileread(fullfile(root, 'modules.txt'));
  lines = regexp(text, '^[ \t]*([A-Za-z]\w*)[ \t]+(\w+)[ \t\r]*$', 'tokens', 'lineanchors');
  assert(~isempty(lines), 'modules.txt lists no module');
  pairs = reshape([lines{:}], 2, []);
  names = pairs(1, :);
  folders = pairs(2, :);
end

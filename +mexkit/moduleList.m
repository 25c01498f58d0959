function [names, folders] = moduleList(file)
%MEXKIT.MODULELIST  The modules of the toolbox, from modules.txt.
%   [NAMES, FOLDERS] = MEXKIT.MODULELIST() reads modules.txt at the root of
%   the checkout: NAMES and FOLDERS are row cell arrays of the function names
%   and their folders, in the file's order.
%   [NAMES, FOLDERS] = MEXKIT.MODULELIST(FILE) reads FILE instead.
%   A malformed file raises mexkit:moduleList with FILE:LINE and what is
%   wrong. The reader of MATLAB and Octave code (build_modules, buildfile,
%   the tests); the grammar is in the header of modules.txt, and
%   cmake/ModuleList.cmake, scripts/lib.sh and python/mexkit_build.py read it
%   with the same answers.
  if nargin < 1
    file = fullfile(fileparts(fileparts(mfilename('fullpath'))), 'modules.txt');
  end
  names = {};
  folders = {};
  numbers = [];
  [fid, why] = fopen(file, 'r');
  if fid < 0
    error('mexkit:moduleList', '%s: cannot be read (%s)', file, why);
  end
  text = fread(fid, Inf, '*char')';
  fclose(fid);
  lines = regexp(text, '\n', 'split');
  for number = 1:numel(lines)
    line = lines{number};
    if ~isempty(line) && line(end) == sprintf('\r')
      line = line(1:end - 1);
    end
    hash = find(line == '#', 1);
    if ~isempty(hash)
      line = line(1:hash - 1);
    end
    line = regexprep(line, '^[ \t]+|[ \t]+$', '');
    if isempty(line)
      continue;
    end
    fields = regexp(line, '[ \t]+', 'split');
    if numel(fields) ~= 2
      error('mexkit:moduleList', '%s:%d: expected ''functionName folder'', got ''%s''', ...
            file, number, line);
    end
    name = fields{1};
    folder = fields{2};
    if isempty(regexp(name, '^[A-Za-z][A-Za-z0-9_]*$', 'once'))
      error('mexkit:moduleList', ['%s:%d: ''%s'' is not a function name (a letter, then ' ...
            'letters, digits or underscores)'], file, number, name);
    end
    if isempty(regexp(folder, '^[a-z][a-z0-9_]*$', 'once'))
      error('mexkit:moduleList', ['%s:%d: ''%s'' is not a folder name (a lower-case letter, ' ...
            'then lower-case letters, digits or underscores)'], file, number, folder);
    end
    first = find(strcmp(names, name), 1);
    if ~isempty(first)
      error('mexkit:moduleList', '%s:%d: module %s is listed twice (first on line %d)', ...
            file, number, name, numbers(first));
    end
    first = find(strcmp(folders, folder), 1);
    if ~isempty(first)
      error('mexkit:moduleList', '%s:%d: folder %s is listed twice (first on line %d)', ...
            file, number, folder, numbers(first));
    end
    names{end + 1} = name; %#ok<AGROW>
    folders{end + 1} = folder; %#ok<AGROW>
    numbers(numel(names)) = number; %#ok<AGROW>
  end
  if isempty(names)
    error('mexkit:moduleList', '%s: lists no module', file);
  end
end

function [names, values] = readResultsFile(path)
%READRESULTSFILE  The named matrices of a worked-example inputs or results file.
%   [NAMES, VALUES] = READRESULTSFILE(PATH) reads the format the stand-in
%   host's worked example writes: records of a uint32 name length, the name,
%   uint64 rows and columns, then the doubles column by column, all
%   little-endian. NAMES and VALUES are cells in file order.
  f = fopen(path, 'r', 'ieee-le');
  assert(f >= 0, 'cannot open %s', path);
  names = {};
  values = {};
  while true
    len = fread(f, 1, 'uint32');
    if isempty(len)
      break;
    end
    names{end + 1} = char(fread(f, [1 len], 'uint8'));
    dims = fread(f, [1 2], 'uint64');
    [x, got] = fread(f, prod(dims), 'double');
    assert(got == prod(dims), '%s ends inside %s', path, names{end});
    values{end + 1} = reshape(x, dims);
  end
  fclose(f);
end

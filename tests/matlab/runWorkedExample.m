function runWorkedExample(outdir)
%RUNWORKEDEXAMPLE  The worked example on the committed inputs, checked byte for byte.
%   RUNWORKEDEXAMPLE runs worked_example (example/), without a figure, on
%   worked_example_inputs.bin beside this file and fails unless the results
%   file it writes equals worked_example_results.bin, the stand-in host's
%   results, byte for byte. The results go to OUTDIR (default: a new
%   temporary folder). The modules and example/ must be on the path.
  here = fileparts(mfilename('fullpath'));
  if nargin < 1
    outdir = tempname;
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  results = fullfile(outdir, 'worked_example_results.bin');
  worked_example(fullfile(here, 'worked_example_inputs.bin'), results, 'Figure', 'none');
  actual = readBytes(results);
  expected = readBytes(fullfile(here, 'worked_example_results.bin'));
  k = find(actual(1:min(end, numel(expected))) ~= expected(1:min(end, numel(actual))), 1);
  assert(isempty(k) && numel(actual) == numel(expected), ...
         ['%s differs from the stand-in host''s results (%d and %d bytes, first ' ...
          'difference at byte %d)'], results, numel(actual), numel(expected), k);
  fprintf('worked example: %s equals the stand-in host''s results, %d bytes\n', results, ...
          numel(actual));
end

function b = readBytes(path)
  f = fopen(path, 'r');
  assert(f >= 0, 'cannot open %s', path);
  b = fread(f, Inf, '*uint8');
  fclose(f);
end

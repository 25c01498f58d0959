function write_log_mode_cases(path)
%WRITE_LOG_MODE_CASES  The MATLAB suite's mode-3 cases and their expected bits, for the stand-in host.
%   WRITE_LOG_MODE_CASES(PATH) writes, for every case of
%   pairwiseWeightsLogCases, the records <case>/v, <case>/W, <case>/R and
%   <case>/expected = refPairwiseWeights(v, W, R, 3) into PATH in the
%   worked example's results format (example/results_file.h), for
%   log_mode_check (pairwise_weights/tests/log_mode_check.cpp), which runs
%   them through a build's pairwiseWeights plug-in. Needs tests/matlab and
%   pairwise_weights/ on the path.
  cases = pairwiseWeightsLogCases();
  f = fopen(path, 'w', 'ieee-le');
  assert(f >= 0, 'write_log_mode_cases: cannot write %s', path);
  for k = 1:numel(cases)
    c = cases(k);
    records = {'v', c.v; 'W', c.W; 'R', c.R; 'expected', refPairwiseWeights(c.v, c.W, c.R, 3)};
    for r = 1:size(records, 1)
      name = [c.name '/' records{r, 1}];
      x = records{r, 2};
      fwrite(f, numel(name), 'uint32');
      fwrite(f, name, 'uint8');
      fwrite(f, size(x), 'uint64');
      fwrite(f, typecast(x(:), 'uint64'), 'uint64');   % the bits, NaN signs included
    end
  end
  fclose(f);
  fprintf('write_log_mode_cases: %d cases into %s\n', numel(cases), path);
end

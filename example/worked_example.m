function worked_example(inputs, results)
%WORKED_EXAMPLE  The six modules as one chain, from Octave or MATLAB.
%   WORKED_EXAMPLE(INPUTS, RESULTS) reads the picture, the spatial weights and
%   the threshold from the file INPUTS (written by the stand-in host's run of
%   the same example), runs the chain, prints the figures and writes every
%   result to the file RESULTS in the same format, so that the two runs can
%   be compared bit for bit.
%
%   The chain: the picture is reduced four times (pyramidReduce); the five
%   levels, padded into one stack, are packed into one vector (packMapStack);
%   each level's bright local maxima are counted (localMaximaStats); on the
%   coarse level every pair of pixels gets an affinity (pairwiseWeights, mode
%   4), each column is made to sum to one (normalizeColumns), and every pixel
%   spreads its value over its three most affine pixels (spreadAccumulate).
%   The chain itself is worked_example_pipeline, which worked_example_batch
%   runs over many pictures.
  in = readMatrices(inputs);
  t = in.threshold;
  r = worked_example_pipeline(in.picture, in.weights, t);
  levels = r.levels;

  out = [arrayfun(@(k) sprintf('level%d', k), 1:4, 'UniformOutput', false)', levels(2:5)'];
  printf('pyramidReduce: levels%s\n', sprintf(' %dx%d', cell2mat(cellfun(@size, levels, ...
         'UniformOutput', false)')'));

  out(end + 1, :) = {'packed', r.packed};
  expected = cell2mat(cellfun(@(l) l(:), levels(:), 'UniformOutput', false));
  printf('packMapStack: %d values, %s the levels one after another\n', numel(r.packed), ...
         ifelse_(isequal(r.packed, expected), 'exactly', 'NOT'));

  for k = 1:5
    printf('localMaximaStats: level %d: %4d maxima >= %.1f, mean %.6f, sum %.6f\n', k - 1, ...
           r.stats(k, 2), t, r.stats(k, 1), r.stats(k, 3));
  end
  out(end + 1, :) = {'stats', r.stats};

  A = r.transition;
  n = rows(A);
  out(end + 1, :) = {'transition', A};
  printf(['pairwiseWeights + normalizeColumns: %dx%d affinities, every column sums to 1 ' ...
          'within %.1e\n'], n, n, max(abs(sum(A, 1) - 1)));

  votes = r.votes;
  out(end + 1, :) = {'votes', votes};
  coarse = levels{5};
  [best, top] = max(votes);
  [rb, cb] = ind2sub(size(coarse), top);
  printf(['spreadAccumulate: %d shares summed; total %.6f (input total %.6f); most chosen ' ...
          'pixel (%d, %d) received %.4f\n'], 3 * n, sum(votes), sum(coarse(:)), rb - 1, ...
         cb - 1, best);

  writeMatrices(results, out);
  printf('wrote %s\n', results);
end

function s = ifelse_(condition, a, b)
  if condition
    s = a;
  else
    s = b;
  end
end

function m = readMatrices(path)
  f = fopen(path, 'r', 'ieee-le');
  if f < 0
    error('worked_example:noInputs', 'cannot open %s', path);
  end
  m = struct();
  while true
    len = fread(f, 1, 'uint32');
    if isempty(len)
      break;
    end
    name = char(fread(f, len, 'char')');
    dims = fread(f, 2, 'uint64')';
    m.(name) = reshape(fread(f, prod(dims), 'double'), dims);
  end
  fclose(f);
end

function writeMatrices(path, items)
  f = fopen(path, 'w', 'ieee-le');
  for k = 1:rows(items)
    [name, value] = items{k, :};
    fwrite(f, numel(name), 'uint32');
    fwrite(f, name, 'char');
    fwrite(f, size(value), 'uint64');
    fwrite(f, value, 'double');
  end
  fclose(f);
end

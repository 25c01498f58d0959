function r = mexkitExamplePipeline(picture, W, t)
%MEXKITEXAMPLEPIPELINE  The six modules as one chain on one picture.
%   R = MEXKITEXAMPLEPIPELINE(PICTURE, W, T) runs the chain of the worked
%   example on the 2-D double array PICTURE and returns its results in the
%   struct R:
%     levels      1 x 5 cell: PICTURE and its four reductions (pyramidReduce)
%     packed      the five levels one after another, packed from one padded
%                 stack (packMapStack)
%     stats       5 x 3: mean, count and sum of each level's local maxima >= T
%                 (localMaximaStats)
%     transition  N x N affinities between the N pixels of the coarse level,
%                 W / |difference| (pairwiseWeights, mode 4), each column
%                 divided by its sum (normalizeColumns)
%     votes       N x 1: what each coarse pixel received when every pixel
%                 spread its value over its three most affine pixels
%                 (spreadAccumulate)
%   W holds the N x N spatial weights between the coarse level's pixels.
%   The chain keeps nothing between calls: the same arguments give the same
%   bits in any session or worker.
  levels = {picture};
  for k = 2:5
    levels{k} = pyramidReduce(levels{k - 1});
  end

  [R0, C0] = size(picture);
  stack = zeros(R0, C0, 5);
  table = zeros(5, 2);
  for k = 1:5
    [rk, ck] = size(levels{k});
    stack(1:rk, 1:ck, k) = levels{k};
    table(k, :) = [rk ck];
  end
  packed = packMapStack(stack, table);

  stats = zeros(5, 3);
  for k = 1:5
    [m, n, s] = localMaximaStats(levels{k}, t);
    stats(k, :) = [m n s];
  end

  v = levels{5}(:);
  n = numel(v);
  A = normalizeColumns(pairwiseWeights(v, W, zeros(n), 4));

  T = zeros(n, 5);
  for i = 1:n
    col = A(:, i);
    T(i, 1:2) = [i - 1, 3];
    for k = 1:3
      [~, j] = max(col);
      T(i, 2 + k) = j - 1;
      col(j) = -Inf;
    end
  end
  votes = spreadAccumulate(v, T, n);

  r = struct('levels', {levels}, 'packed', packed, 'stats', stats, 'transition', A, ...
             'votes', votes);
end

%!test
%! % A small picture: the packed levels are the levels one after another,
%! % every transition column sums to one, and the votes add up to the
%! % coarse level's total.
%! [c, r] = meshgrid (0:191, 0:127);
%! picture = mod (r .* r + 3 * c, 17) / 16;
%! coarse = [8 12];
%! n = prod (coarse);
%! W = ones (n) - eye (n);
%! r = mexkitExamplePipeline (picture, W, 0.5);
%! assert (cellfun (@(l) size (l, 1), r.levels), [128 64 32 16 8]);
%! assert (r.packed, cell2mat (cellfun (@(l) l(:), r.levels(:), "UniformOutput", false)));
%! assert (all (abs (sum (r.transition) - 1) < 1e-12));
%! assert (sum (r.votes), sum (r.levels{5}(:)), 1e-12);

function cases = bench_localMaximaStats_cases()
%BENCH_LOCALMAXIMASTATS_CASES  localMaximaStats against shifted comparisons.
%   The peer is the vectorised code a user would write: compare the interior
%   with its four shifted neighbours and the threshold, then count with nnz,
%   add with sum and apply the mean rule. The module only reads its input,
%   so prepare hands out the same array every time. (sum adds the maxima in
%   column order, not in the module's row order, so its last bits may
%   differ: the peer does the same work, not bit for bit the same sum.)
%   Two kinds of input: noise (rand, threshold 0.5, about one element in ten
%   counts) and the smooth synthetic picture of synthetic_picture.m with its
%   mean 128 as the threshold (about one pixel in 2200 counts); each case's
%   name gives its number of maxima.
  state = rand('state');
  rand('state', 7);
  cases = {caseFor('noise', rand(2048), 0.5), caseFor('noise', rand(4096), 0.5)};
  rand('state', state);
  for sz = {[480 640], [2048 2731], [4096 4096]}
    s = sz{1};
    cases{end + 1} = caseFor('picture', synthetic_picture(s(1), s(2)), 128);
  end
end

function c = caseFor(kind, A, t)
  [~, n] = localMaximaStats(A, t);
  name = sprintf('localMaximaStats %s %dx%d (%d maxima)', kind, rows(A), columns(A), n);
  c = struct('name', name, ...
             'prepare', @() struct('A', A, 't', t), ...
             'module', @(in) runModule(in), ...
             'peer', @(in) shiftedComparisons(in.A, in.t));
end

function [m, n, s] = runModule(in)
  [m, n, s] = localMaximaStats(in.A, in.t);
end

function [m, n, s] = shiftedComparisons(A, t)
  C = A(2:end-1, 2:end-1);
  q = C >= t & C >= A(1:end-2, 2:end-1) & C >= A(3:end, 2:end-1) ...
      & C >= A(2:end-1, 1:end-2) & C >= A(2:end-1, 3:end);
  n = nnz(q);
  s = sum(C(q));
  m = 0;            % the mean of no positive sum is 0
  if s > 0
    m = s / n;
  end
end

function cases = bench_localMaximaStats_cases()
%BENCH_LOCALMAXIMASTATS_CASES  localMaximaStats against shifted comparisons.
%   The peer is the vectorised code a user would write: compare the interior
%   with its four shifted neighbours and the threshold, then count with nnz,
%   add with sum and apply the mean rule. The module only reads its input,
%   so prepare hands out the same array every time. (sum adds the maxima in
%   column order, not in the module's row order, so its last bits may
%   differ: the peer does the same work, not bit for bit the same sum.)
  state = rand('state');
  rand('state', 7);
  square = rand(2048);
  big = rand(4096);
  rand('state', state);
  cases = {caseFor('localMaximaStats 2048x2048', square, 0.5), ...
           caseFor('localMaximaStats 4096x4096', big, 0.5)};
end

function c = caseFor(name, A, t)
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
  if s > 0
    m = s / n;
  else
    m = 0;
  end
end

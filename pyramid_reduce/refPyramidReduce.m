function B = refPyramidReduce(A)
%REFPYRAMIDREDUCE  pyramidReduce written out as literal loops, for the tests.
%   An array with fewer than 11 rows or columns comes back as it is.
%   Otherwise A is rounded to single precision, every row is reduced (the x
%   pass), then every column of that (the y pass), and the result is widened
%   to double. Each output of a line is one of the kernels below: pairs of
%   equal-weight taps are added in single precision, everything else is
%   double precision, one rounding per operation, in the order written.
  [M, N] = size(A);
  if M < 11 || N < 11
    B = A;
    return;
  end
  S = single(A);
  X = zeros(M, floor(N / 2), 'single');
  for r = 1:M
    X(r, :) = reduceLine(S(r, :));
  end
  Y = zeros(floor(M / 2), floor(N / 2), 'single');
  for c = 1:size(X, 2)
    Y(:, c) = reduceLine(X(:, c).').';
  end
  B = double(Y);
end

function out = reduceLine(u)
% u: one line of L >= 11 single-precision samples; out: floor(L/2) outputs.
  L = numel(u);
  K = floor(L / 2);
  out = zeros(1, K, 'single');
  p = @(a, b) double(u(a + 1) + u(b + 1));   % pair sum, rounded to single
  d = @(a) double(u(a + 1));
  out(1) = single(((10 * p(0, 1) + 5 * d(2)) + d(3)) / 26);
  i = 0;
  while i < L - 5
    out(i / 2 + 2) = single((p(i, i + 5) + (10 * p(i + 2, i + 3) + 5 * p(i + 1, i + 4))) * 0.03125);
    i = i + 2;
  end
  if i == L - 5
    out(K) = single((d(i) + (10 * p(i + 2, i + 3) + 5 * p(i + 1, i + 4))) / 31);
  else
    out(K) = single((10 * p(i + 2, i + 3) + (5 * d(i + 1) + d(i))) / 26);
  end
end

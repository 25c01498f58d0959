function [m, n, s] = refLocalMaximaStats(A, t)
%REFLOCALMAXIMASTATS  localMaximaStats written out as literal loops, for the tests.
%   Interior elements at least as large as t and as their four edge
%   neighbours, visited row by row (across the storage order); s is their
%   sum in that order starting at +0, n their count, m = s / n when s > 0
%   and 0 otherwise.
  [M, N] = size(A);
  n = 0;
  s = 0;
  for i = 2:M - 1
    for j = 2:N - 1
      x = A(i, j);
      if x >= t && x >= A(i, j - 1) && x >= A(i, j + 1) && x >= A(i + 1, j) && x >= A(i - 1, j)
        s = s + x;
        n = n + 1;
      end
    end
  end
  m = 0;            % the mean of no positive sum is 0
  if s > 0
    m = s / n;
  end
end

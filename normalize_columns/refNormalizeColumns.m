function A = refNormalizeColumns(A)
%REFNORMALIZECOLUMNS  normalizeColumns written out as literal loops, for the tests.
%   Each column's sum, from +0 and row by row, then every element divided by it.
  [M, N] = size(A);
  for j = 1:N
    s = 0;
    for i = 1:M
      s = s + A(i, j);
    end
    for i = 1:M
      A(i, j) = A(i, j) / s;
    end
  end
end

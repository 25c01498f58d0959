function v = refPackMapStack(S, T)
%REFPACKMAPSTACK  packMapStack written out as literal loops, for the tests.
%   T: K rows of non-negative finite [rows cols]; the blocks of S have the
%   first map's size. The length is the sum of fix(rows * cols); each map's
%   fix(rows) x fix(cols) region is copied column by column, and positions
%   not written keep 0.
  K = size(T, 1);
  n = 0;
  for k = 1:K
    n = n + fix(T(k, 1) * T(k, 2));
  end
  v = zeros(n, 1);
  if K == 0
    return;
  end
  R0 = fix(T(1, 1));
  block = R0 * fix(T(1, 2));
  p = 0;
  for k = 1:K
    r = fix(T(k, 1));
    c = fix(T(k, 2));
    for j = 0:c - 1
      for i = 0:r - 1
        p = p + 1;
        v(p) = S((k - 1) * block + j * R0 + i + 1);
      end
    end
  end
end

function S = refSpreadAccumulate(v, T, L)
%REFSPREADACCUMULATE  spreadAccumulate written out as literal loops, for the tests.
%   Row i of T holds, from its second column, the count d and d positions
%   counted from 0; both are truncated toward zero (a NaN or infinite count
%   selects nothing). v(i) / d is added to each position, rows in order and,
%   within a row, the positions in order.
  S = zeros(fix(L(1)), 1);
  M = size(v, 1);
  for i = 1:M
    count = T(i, 2);
    if ~isfinite(count) || fix(count) < 1 || fix(count) >= 2^31
      continue;
    end
    d = fix(count);
    share = v(i) / d;
    for k = 1:d
      t = fix(T(i, 2 + k)) + 1;
      S(t) = S(t) + share;
    end
  end
end

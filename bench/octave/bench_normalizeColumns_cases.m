function cases = bench_normalizeColumns_cases()
%BENCH_NORMALIZECOLUMNS_CASES  normalizeColumns against A ./ sum(A, 1).
%   The module works in place, so prepare gives every timed run its own
%   private, bit-exact copy of A (X = A; X(1) = X(1)), made outside the timer.
  state = rand('state');
  rand('state', 42);
  A = rand(4096) + 0.5;           % positive: finite, non-zero column sums
  rand('state', state);
  cases = {struct('name', 'normalizeColumns 4096x4096', ...
                  'prepare', @() privateCopy(A), ...
                  'module', @(in) normalizeColumns(in.X), ...
                  'peer', @(in) in.X ./ sum(in.X, 1))};
end

function in = privateCopy(A)
  X = A;
  X(1) = X(1);                    % forces the copy; X(:) = A would share A
  in.X = X;
end

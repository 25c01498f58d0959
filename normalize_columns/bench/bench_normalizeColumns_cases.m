function cases = bench_normalizeColumns_cases()
%BENCH_NORMALIZECOLUMNS_CASES  normalizeColumns against A ./ sum(A, 1), and
%   its value form against a user's own copy followed by the in-place call.
%   The in-place case writes its argument, so prepare gives every timed run
%   its own private, bit-exact copy of A (X = A; X(1) = X(1)), made outside
%   the timer. The value form B = normalizeColumns(A) only reads A; its peers
%   are what a user would write to keep A without it: the bit-exact copy
%   B = A; B(1) = B(1), then normalizeColumns(B), both timed; and
%   A ./ sum(A, 1).
  state = rand('state');
  rand('state', 42);
  A = rand(4096) + 0.5;           % positive: finite, non-zero column sums
  A4000 = rand(4000) + 0.5;
  rand('state', state);
  cases = {struct('name', 'normalizeColumns 4096x4096', ...
                  'prepare', @() privateCopy(A), ...
                  'module', @(in) normalizeColumns(in.X), ...
                  'peer', @(in) in.X ./ sum(in.X, 1)), ...
           struct('name', 'B = normalizeColumns(A) 4000^2 vs B = A; B(1) = B(1); in place', ...
                  'prepare', @() struct('X', A4000), ...
                  'module', @(in) valueForm(in.X), ...
                  'peer', @(in) copyThenInPlace(in.X)), ...
           struct('name', 'B = normalizeColumns(A) 4000^2 vs A ./ sum(A, 1)', ...
                  'prepare', @() struct('X', A4000), ...
                  'module', @(in) valueForm(in.X), ...
                  'peer', @(in) in.X ./ sum(in.X, 1))};
end

function in = privateCopy(A)
  X = A;
  X(1) = X(1);                    % forces the copy; X(:) = A would share A
  in.X = X;
end

function B = valueForm(A)
  B = normalizeColumns(A);        % one result asked for: A is only read
end

function B = copyThenInPlace(A)
  B = A;
  B(1) = B(1);                    % the user's own copy, every bit kept
  normalizeColumns(B);
end

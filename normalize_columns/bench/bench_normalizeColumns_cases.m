function cases = bench_normalizeColumns_cases()
%BENCH_NORMALIZECOLUMNS_CASES  normalizeColumns against A ./ sum(A, 1), and
%   its value form against a user's own copy followed by the in-place call.
%   The in-place case writes its argument, so prepare gives every timed run
%   its own private, bit-exact copy of A (X = A; X(1) = X(1)), made outside
%   the timer. The value form B = normalizeColumns(A) only reads A; its peer
%   is what a user would write to keep A without it: A = A + 0, then
%   normalizeColumns(A), both timed.
  state = rand('state');
  rand('state', 42);
  A = rand(4096) + 0.5;           % positive: finite, non-zero column sums
  rand('state', state);
  cases = {struct('name', 'normalizeColumns 4096x4096', ...
                  'prepare', @() privateCopy(A), ...
                  'module', @(in) normalizeColumns(in.X), ...
                  'peer', @(in) in.X ./ sum(in.X, 1)), ...
           struct('name', 'B = normalizeColumns(A) vs A = A + 0; in place', ...
                  'prepare', @() struct('X', A), ...
                  'module', @(in) valueForm(in.X), ...
                  'peer', @(in) copyThenInPlace(in.X))};
end

function in = privateCopy(A)
  X = A;
  X(1) = X(1);                    % forces the copy; X(:) = A would share A
  in.X = X;
end

function B = valueForm(A)
  B = normalizeColumns(A);        % one result asked for: A is only read
end

function A = copyThenInPlace(A)
  A = A + 0;                      % the user's own copy
  normalizeColumns(A);
end

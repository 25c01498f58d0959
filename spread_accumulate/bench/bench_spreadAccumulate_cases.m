function cases = bench_spreadAccumulate_cases()
%BENCH_SPREADACCUMULATE_CASES  spreadAccumulate against accumarray over the
%   expanded targets with shares v ./ d: 10^6 values, 4 random targets
%   each, a result of 10^5 elements.
  M = 1e6;
  L = 1e5;
  rand('seed', 8);
  v = rand(M, 1) * 200 - 100;
  T = [zeros(M, 1), 4 * ones(M, 1), floor(rand(M, 4) * L) + 0.25];
  % Both only read their inputs, so every run can share the same arrays.
  data = struct('v', v, 'T', T, 'L', L);
  % accumarray adds the shares target column by target column, not row by
  % row, so the two agree to rounding only.
  S = spreadAccumulate(v, T, L);
  P = peerSpread(data);
  assert(size(S), size(P));
  assert(max(abs(S - P)) <= 1e-12 * max(abs(P)));
  cases = {struct('name', 'spreadAccumulate 1e6 values x 4, L = 1e5', ...
                  'prepare', @() data, ...
                  'module', @(in) spreadAccumulate(in.v, in.T, in.L), ...
                  'peer', @peerSpread)};
end

function S = peerSpread(in)
  d = fix(in.T(:, 2));
  s = in.v ./ d;
  targets = fix(in.T(:, 3:6));
  S = accumarray(targets(:) + 1, repmat(s, 4, 1), [in.L 1]);
end

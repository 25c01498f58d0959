function cases = bench_pairwiseWeights_cases()
%BENCH_PAIRWISEWEIGHTS_CASES  pairwiseWeights against broadcasting, N = 3000.
%   One case per mode. The module writes into R in place, so prepare gives
%   every timed run a fresh result array of its own, made outside the timer;
%   v and W are only read and are shared by all runs. The peer is what a user
%   would write instead, with the operand order of each mode (v(r) on the
%   left of the difference and of the quotient). Then the value form
%   R = pairwiseWeights(v, W, R0, mode), which only reads R0, in modes 1 and
%   3, against a user's own copy followed by the in-place call: R = R0;
%   R(1) = R(1), then pairwiseWeights(v, W, R, mode), both timed.
  state = rand('state');
  rand('state', 7);
  N = 3000;
  v = 0.5 + rand(N, 1);            % positive: finite logarithms in mode 3
  W = rand(N);
  rand('state', state);
  peers = {@(in) in.W .* in.v, ...
           @(in) in.W .* abs(in.v - in.v.'), ...
           @(in) in.W .* abs(log(in.v ./ in.v.')), ...
           @(in) in.W ./ (abs(in.v - in.v.') + 1e-12)};
  cases = cell(1, 4);
  for mode = 1:4
    cases{mode} = struct('name', sprintf('pairwiseWeights N=%d mode %d', N, mode), ...
                         'prepare', @() freshResult(v, W), ...
                         'module', @(in) pairwiseWeights(in.v, in.W, in.R, mode), ...
                         'peer', peers{mode});
  end
  R0 = zeros(N);
  for mode = [1 3]
    cases{end + 1} = struct('name', sprintf('R = pairwiseWeights mode %d vs R = R0; R(1) = R(1); in place', ...
                                            mode), ...
                            'prepare', @() struct('v', v, 'W', W, 'R', R0), ...
                            'module', @(in) valueForm(in, mode), ...
                            'peer', @(in) copyThenInPlace(in, mode));
  end
end

function R = valueForm(in, mode)
  R = pairwiseWeights(in.v, in.W, in.R, mode);   % one result: R0 only read
end

function R = copyThenInPlace(in, mode)
  R = in.R;
  R(1) = R(1);                                    % the user's own copy, every bit kept
  pairwiseWeights(in.v, in.W, R, mode);
end

function in = freshResult(v, W)
  in.v = v;
  in.W = W;
  in.R = zeros(size(W));            % new storage, shared with no other variable
end

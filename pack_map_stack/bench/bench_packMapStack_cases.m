function cases = bench_packMapStack_cases()
%BENCH_PACKMAPSTACK_CASES  packMapStack against the loop a user would write:
%   five pyramid levels from 480 x 640 down to 30 x 40, each in the top-left
%   of a 480 x 640 block of a 480 x 640 x 5 stack.
  sizes = [480 640; 240 320; 120 160; 60 80; 30 40];
  K = rows(sizes);
  stack = zeros(480, 640, K);
  for k = 1:K
    stack(1:sizes(k, 1), 1:sizes(k, 2), k) = rand(sizes(k, :));
  end
  % Both only read their inputs, so every run can share the same arrays.
  data = struct('stack', stack, 'sizes', sizes);
  assert(isequal(packMapStack(stack, sizes), peerPack(data)));
  cases = {struct('name', 'packMapStack 5 levels from 480x640', ...
                  'prepare', @() data, ...
                  'module', @(in) packMapStack(in.stack, in.sizes), ...
                  'peer', @peerPack)};
end

function v = peerPack(in)
  K = rows(in.sizes);
  parts = cell(K, 1);
  for k = 1:K
    parts{k} = reshape(in.stack(1:in.sizes(k, 1), 1:in.sizes(k, 2), k), [], 1);
  end
  v = vertcat(parts{:});
end

function cases = bench_pyramidReduce_cases()
%BENCH_PYRAMIDREDUCE_CASES  pyramidReduce against what a user would write
%   instead: separable conv2 with the kernel [1 5 10 10 5 1] in single
%   precision, each output divided by the sum of the weights that fall inside
%   the array, keeping every second column and then every second row; on
%   noise (480 x 640 and 2048 x 2048) and on the smooth synthetic picture of
%   synthetic_picture.m (480 x 640, 2048 x 2731 and 4096 x 4096).
  cases = {};
  inputs = {{'noise', [480 640]}, {'noise', [2048 2048]}, {'picture', [480 640]}, ...
            {'picture', [2048 2731]}, {'picture', [4096 4096]}};
  for in = inputs
    kind = in{1}{1};
    s = in{1}{2};
    if strcmp(kind, 'noise')
      A = 255 * rand(s);
    else
      A = synthetic_picture(s(1), s(2));
    end
    % Both only read their input, so every run can share the same array.
    data = struct('A', A);
    B = pyramidReduce(A);
    P = peerReduce(data);
    assert(size(P), size(B));
    % Same filter, different rounding: agreement to a few single-precision units.
    assert(max(abs(P(:) - B(:))) <= 1e-5 * max(abs(B(:))));
    cases{end + 1} = struct('name', sprintf('pyramidReduce %s %dx%d', kind, s(1), s(2)), ...
                            'prepare', @() data, ...
                            'module', @(in) pyramidReduce(in.A), ...
                            'peer', @peerReduce);
  end
end

function B = peerReduce(in)
  h = single([1 5 10 10 5 1]);
  A = single(in.A);
  [M, N] = size(A);
  % Output k (from 0) of a line is centred between samples 2k and 2k+1, which
  % is element 2k+4 (from 1) of the full convolution.
  cx = 4:2:2 * floor(N / 2) + 2;
  cy = 4:2:2 * floor(M / 2) + 2;
  wx = conv(ones(1, N, 'single'), h);
  wy = conv(ones(M, 1, 'single'), h');
  X = conv2(A, h);
  X = X(:, cx) ./ wx(cx);
  Y = conv2(X, h');
  B = double(Y(cy, :) ./ wy(cy));
end

function cases = bench_pyramidReduce_cases()
%BENCH_PYRAMIDREDUCE_CASES  pyramidReduce against what a user would write
%   instead: separable conv2 with the kernel [1 5 10 10 5 1] in single
%   precision, each output divided by the sum of the weights that fall inside
%   the array, keeping every second column and then every second row; on a
%   480 x 640 and a 2048 x 2048 image.
  cases = {};
  for sz = {[480 640], [2048 2048]}
    s = sz{1};
    A = 255 * rand(s);
    % Both only read their input, so every run can share the same array.
    data = struct('A', A);
    B = pyramidReduce(A);
    P = peerReduce(data);
    assert(size(P), size(B));
    % Same filter, different rounding: agreement to a few single-precision units.
    assert(max(abs(P(:) - B(:))) <= 1e-5 * max(abs(B(:))));
    cases{end + 1} = struct('name', sprintf('pyramidReduce %dx%d', s(1), s(2)), ...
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

% Every module's results on small arrays, bit for bit: each against the same
% computation written out as literal loops in this folder (ref*.m), and the
% defining cases against values written down here. Runs in MATLAB
% (runtests) and in Octave (run_script_tests.m); each section is one test.
% The fixtures hold NaN, infinities, signed zeros and subnormal numbers.
tiny = 5e-324;                 % the smallest subnormal double
sub = -2.5e-320;               % a negative subnormal double
wave = @(m, n) sin((1:m)' * 0.7 + (1:n) * 1.3) + 0.25 * cos((1:m)' * (1:n));

%% pyramidReduce: arrays with special values against the literal loops
A = wave(17, 23);
A(2, 3) = NaN;                 % far from the infinities: one NaN per output
A(15, 18) = Inf;
A(15, 21) = -Inf;              % Inf - Inf inside one kernel: a NaN made there
A(8, 8) = 1e39;                % beyond single precision: enters as +Inf
A(9, 12) = tiny;               % rounds to single-precision zero
A(5, 14) = 1e-40;              % a single-precision subnormal
A(10, 2) = -0;
cases = {A, wave(11, 11), wave(11, 12), wave(12, 13), wave(12, 11) * 1e-38, ...
         -zeros(12, 14), 2e38 * ones(12, 12), wave(10, 100), wave(100, 10), ...
         zeros(0, 0), zeros(0, 15), zeros(15, 0), [tiny NaN; -0 Inf]};
for k = 1:numel(cases)
  assertBits(pyramidReduce(cases{k}), refPyramidReduce(cases{k}), sprintf('case %d', k));
end

%% pyramidReduce: ramps, constants and the copy path give the values written down
ramp = repmat(0:11, 11, 1);            % element (r, c) = c, counted from 0
row = single([23/26, 2.5, 4.5, 6.5, 8.5, 263/26]);
assertBits(pyramidReduce(ramp), double(repmat(row, 5, 1)), 'ramp along the rows');
ramp = repmat((0:10)', 1, 12);         % element (r, c) = r
col = single([23/26; 2.5; 4.5; 6.5; 261/31]);
assertBits(pyramidReduce(ramp), double(repmat(col, 1, 6)), 'ramp down the columns');
assertBits(pyramidReduce(0.1 * ones(11)), double(single(0.1)) * ones(5), '11 x 11 of 0.1');
assertBits(pyramidReduce(0.1 * ones(10)), 0.1 * ones(10), '10 x 10 of 0.1 (copy)');
assertBits(pyramidReduce(2e38 * ones(12)), Inf(6), 'pair sums beyond single precision');
spike = zeros(12, 12);
spike(:, 6) = 32;                      % every row: 32 at position 5
assertBits(pyramidReduce(spike), repmat([0 1 10 5 0 0], 6, 1), 'one spike per row');

%% packMapStack: the valid regions of padded stacks
s = (1:30)' + 0.5;
assertBits(packMapStack(s(1:6), [3 2]), s(1:6), 'one map');
assertBits(packMapStack(s(1:24), [4 3; 2 2]), s([1:12, 13, 14, 17, 18]), 'two maps');
assertBits(packMapStack(s, [5 2; 0 2; 3 1]), s([1:10, 21:23]), 'an empty map keeps its block');
assertBits(packMapStack(s, [5 2; 3 0; 3 1]), s([1:10, 21:23]), 'no columns');
assertBits(packMapStack(s(1:12), [2 3; 3 2]), s([1:6, 7:9, 9:11]), 'taller than the first map');
assertBits(packMapStack(s(1:18), [3 3; 2.5 2.5]), [s([1:9, 10, 11, 13, 14]); 0; 0], ...
           'fractional sizes leave zeros at the end');
assertBits(packMapStack(s(1), [1.5 1.5]), [s(1); 0], 'one fractional map');
assertBits(packMapStack(s, zeros(0, 2)), zeros(0, 1), 'no maps');
assertBits(packMapStack(s, [0 0; 0 0]), zeros(0, 1), 'only empty maps');
assertBits(packMapStack(s(1:6), [3 2 99]), s(1:6), 'a third column');
special = [NaN; -0; Inf; -Inf; tiny; sub; 1; 2; 3; 4; 5; 6];
stack = reshape([special; -special], 4, 3, 2);   % two 4 x 3 blocks
T = [4 3; 3 2];
assertBits(packMapStack(stack, T), refPackMapStack(stack, T), 'special values');
assertBits(packMapStack(stack, T), stack([1:12, 13:15, 17:19]'), 'special values, by hand');

%% localMaximaStats: counts, sums and means against the literal loops
A = wave(9, 11);
A(3, 3) = Inf;
A(6, 4) = NaN;
A(7, 8) = -0;
A(4, 9) = tiny;
flat = 0.5 * ones(6, 7);
cases = {A, 0; A, -Inf; A, 0.3; A, NaN; flat, 0.5; -flat, -1; zeros(4), 0; -zeros(5), 0; ...
         [1 2 1; 2 tiny 2; 1 2 1], -1; [0 0 0; 0 tiny 0; 0 0 0], 0; ones(2, 9), 0; ...
         zeros(0, 4), 0; [-Inf -Inf -Inf -Inf; -Inf Inf -Inf -Inf; -Inf -Inf -Inf -Inf], -Inf};
for k = 1:size(cases, 1)
  [m, n, s] = localMaximaStats(cases{k, 1}, cases{k, 2});
  [em, en, es] = refLocalMaximaStats(cases{k, 1}, cases{k, 2});
  assertBits([m n s], [em en es], sprintf('case %d', k));
end

%% localMaximaStats: the sum runs row by row, across the storage order
A = -1e17 * ones(5);
A(2, 2) = 1e16;
A(2, 4) = 1;
A(4, 2) = -1e16;
A(4, 4) = 1;
[m, n, s] = localMaximaStats(A, -2e16);
assertBits([m n s], [0.25 4 1], 'row order');   % column order would sum to 2
[m, n, s] = localMaximaStats(A, [-2e16 1e300]);
assertBits([m n s], [0.25 4 1], 'only the first element of t');
[m, n, s] = localMaximaStats(-ones(4), -1);
assertBits([m n s], [0 4 -4], 'a negative sum gives mean 0');

%% normalizeColumns: columns with zero, infinite and NaN sums against the loops
A = [1   5  1e16  Inf  NaN  Inf   tiny  -0  1e308  0.1; ...
     -1 -2  1     1    1    -Inf  tiny  -0  1e308  0.2; ...
     0   0  -1e16 -2   2    1     0     -0  1      0.3; ...
     0  -0  1     -0   3    0     -0    -0  -1     0.4];
B = A;
B(1) = B(1);                           % a private copy: written in place
normalizeColumns(B);
assertBits(B, refNormalizeColumns(A), 'special columns');
assertBits(B(:, [2 3 5 7]), [5/3 1e16 NaN 0.5; -2/3 1 NaN 0.5; 0 -1e16 NaN 0; -0 1 NaN -0], ...
           'columns written down');
assertBits(B(:, 9), [0; 0; 0; -0], 'an overflowing sum');
assert(typecast(B(1, 2), 'uint64') == typecast(hex2num('3ffaaaaaaaaaaaab'), 'uint64'), ...
       '5/3 must be a true division, not 5 * (1/3)');
r = [3 0 Inf NaN -2 sub];
x = r;
x(1) = x(1);
normalizeColumns(x);                   % one row: each element divided by itself
assertBits(x, refNormalizeColumns(r), 'one row');
assertBits(x([1 5 6]), [1 1 1], 'one row, finite non-zero elements');
e = zeros(0, 3);
normalizeColumns(e);
assertBits(e, zeros(0, 3), 'empty');

%% pairwiseWeights: the four modes against the literal loops
v = [2; -3; 0.5; -0; 0; Inf; -Inf; NaN; tiny; sub];
N = numel(v);
W = wave(N, N);
W(1, 1) = -0;
W(2, 5) = 0;
W(3, 3) = Inf;
W(4, 7) = tiny;
for mode = [1 2 4 1.9 4.99 -0]
  R = nan(N);
  R(1) = R(1);
  pairwiseWeights(v, W, R, mode);
  assertBits(R, refPairwiseWeights(v, W, nan(N), mode), sprintf('mode %g', mode));
end
% Mode 3 on the cases of pairwiseWeightsLogCases: quotients whose logarithm
% every C library gives with the same bits, and negative ones, whose log is
% the processor's default NaN on every platform (negated by myabs).
cases = pairwiseWeightsLogCases();
for k = 1:numel(cases)
  c = cases(k);
  expected = refPairwiseWeights(c.v, c.W, c.R, 3);
  R = c.R;
  R(1) = R(1);
  pairwiseWeights(c.v, c.W, R, 3);
  assertBits(R, expected, ['mode 3, ' c.name ', in place']);
  assertBits(pairwiseWeights(c.v, c.W, c.R, 3), expected, ['mode 3, ' c.name ', value form']);
end

%% pairwiseWeights: modes that select nothing, the tail, shared W and R, one row
for mode = [0 5 -1 0.5 NaN Inf -Inf 2^31 -2^31 - 1]
  R = magic(3);
  pairwiseWeights([1; 2; 3], ones(3), R, mode);
  assertBits(R, magic(3), sprintf('mode %g', mode));
end
R = magic(3);
pairwiseWeights(zeros(0, 1), [], R, []);
assertBits(R, magic(3), 'no values');
R = -ones(1, 7);
pairwiseWeights([2; 3], [1 2 3 4 5], R, 1);
assertBits(R, [2 6 6 12 -1 -1 -1], 'read as N x N, the tail untouched');
R = zeros(2);
pairwiseWeights([-0; 0], [1 1; 1 1], R, 2);
assertBits(R, [0 -0; 0 0], 'myabs keeps the sign of -0');
R = zeros(2);
pairwiseWeights([2; 3], ones(2), R, 1);
assertBits(R, [2 2; 3 3], 'mode 1 scales the rows');
R = zeros(2);
pairwiseWeights([5; 5], [3 -1; 2 1], R, 4);
assertBits(R, [3 -1; 2 1] / 1e-12, 'equal values divide by 1e-12');
v = [2; 0.25; -7];
W = wave(3, 3);
A = W;
A(1) = A(1);
pairwiseWeights(v, A, A, 2);
assertBits(A, refPairwiseWeights(v, W, zeros(3), 2), 'W and R the same array');
R = zeros(1, 3);
pairwiseWeights([2 3], [7 8 9], R, 1);
assertBits(R, [14 0 0], 'a row vector gives N = 1');

%% spreadAccumulate: shares against the literal loops and the values written down
assertBits(spreadAccumulate([6; 4], [NaN 3 0 2 2; NaN 1 2 -9 -9], 4), [2; 0; 8; 0], ...
           'two rows onto one position');
assertBits(spreadAccumulate(1, [0 3 0 1 2], 3), [1/3; 1/3; 1/3], 'a third each');
T = [0 0 1 1; 0 -2 1 1; 0 0.9 1 1; 0 NaN 1 1; 0 2.7 3.9 -0.5; 0 1 2 0; 0 3e9 0 0];
assertBits(spreadAccumulate([10; 20; 30; 40; 9; 5; 7], T, 5), [4.5; 0; 5; 4.5; 0], ...
           'counts and positions truncated');
assertBits(spreadAccumulate(zeros(0, 1), [], 3), zeros(3, 1), 'no values');
assertBits(spreadAccumulate([1; 2], [0 0; 0 -1], 0), zeros(0, 1), 'length 0');
v = [Inf; -Inf; NaN; -0; tiny; sub; 0.1; 0.2; 0.3; -0];
T = [0 2 0 0 0; 0 1 0 0 0; 0 1 1 0 0; 0 1 2 0 0; 0 3 3 3 4; 0 2 4 4 0; 0 3 5 6 5; ...
     0 1 6 0 0; 0 2 5 6 0; 0 1 7 0 0];
assertBits(spreadAccumulate(v, T, 8), refSpreadAccumulate(v, T, 8), 'special values');

% localMaximaStats from Octave: the key results, each number of results,
% and the errors, with the session still running after every rejected call.
1;

% The row-order scan written out as loops (refLocalMaximaStats, in the module
% folder, which the test runner puts on the path), shared with the MATLAB tests.

% The scan order: added row by row the four maxima give 1, not 2.
A = -1e17 * ones(5);
A(2, 2) = 1e16;  A(2, 4) = 1;  A(4, 2) = -1e16;  A(4, 4) = 1;
B = A;
[m, n, s] = localMaximaStats(A, -2e16);
assertBits([m, n, s], [0.25, 4, 1]);
assertBits(A, B);
m = localMaximaStats(A, -2e16);
assertBits(m, 0.25);
[m, n] = localMaximaStats(A, -2e16);
assertBits([m, n], [0.25, 4]);
localMaximaStats(A, -2e16);
assertBits(ans, 0.25);
assert(isa(m, 'double') && isreal(m) && isequal(size(m), [1 1]));

% Too small arrays, the centre of 3 x 3, flat regions, threshold edges.
for shape = {[0 0], [2 5], [5 2], [1 1], [0 7]}
  [m, n, s] = localMaximaStats(ones(shape{1}), 0);
  assertBits([m, n, s], [0, 0, 0]);
end
assertBits(nthargout(2, @localMaximaStats, magic(3), 0), 0);  % centre 5 < 9
assertBits(nthargout(2, @localMaximaStats, [0 1 0; 1 2 1; 0 1 0], 2), 1);
assertBits(nthargout(2, @localMaximaStats, [9 1 9; 1 2 1; 9 1 9], 0), 1);
assertBits(nthargout(2, @localMaximaStats, [0 1 0; 1 2 1; 0 1 0], 2 + eps(2)), 0);
[m, n, s] = localMaximaStats(0.1 * ones(6, 7), 0.1);
expected = 0;
for k = 1:20
  expected = expected + 0.1;
end
assertBits([m, n, s], [expected / 20, 20, expected]);
[m, n, s] = localMaximaStats(-2.5 * ones(4), -Inf);
assertBits([m, n, s], [0, 4, -10]);
[m, n, s] = localMaximaStats(ones(6), NaN);
assertBits([m, n, s], [0, 0, 0]);
A = ones(7);
A(4, 4) = NaN;
assertBits(nthargout(2, @localMaximaStats, A, 0), 20);
A = zeros(3);
A(2, 2) = Inf;
[m, n, s] = localMaximaStats(A, Inf);
assertBits([m, n, s], [Inf, 1, Inf]);
A = -Inf(5);
A(2, 2) = Inf;
[m, n, s] = localMaximaStats(A, -Inf);
assert(m == 0 && n == 7 && isnan(s));
% Only t(1) is used.
assertBits(nthargout(2, @localMaximaStats, [0 1 0; 1 2 1; 0 1 0], [2 100]), 1);

% Random arrays with ties and special values against the loop above.
rand('seed', 7);
for shape = {[9 8], [40 70], [70 40], [3 200]}
  A = round(4 * rand(shape{1})) - 1;
  A(rand(size(A)) < 0.02) = NaN;
  A(rand(size(A)) < 0.02) = Inf;
  A = A + 0.1 * (rand(size(A)) < 0.3);
  for t = [-Inf, 0, 1.1]
    [m, n, s] = localMaximaStats(A, t);
    [em, en, es] = refLocalMaximaStats(A, t);
    assertBits([m, n, s], [em, en, es]);
  end
end

% Few maxima, as in a picture: a smooth background below the threshold with
% rare spikes of very different magnitudes (so that the order of the sum
% shows; an Inf maximum would hide it) and some NaN, on shapes that take one
% band and several.
for shape = {[300 200], [5000 6], [7 3000]}
  [M, N] = deal(shape{1}(1), shape{1}(2));
  A = -2 + sin((1:M)' / 17) * cos((1:N) / 23);
  spikes = rand(M, N) < 0.004;
  A(spikes) = (2 * (rand(nnz(spikes), 1) < 0.7) - 1) .* 10 .^ (8 * rand(nnz(spikes), 1));
  A(rand(M, N) < 0.001) = NaN;
  C = A(2:end-1, 2:end-1);
  q = C >= 0 & C >= A(1:end-2, 2:end-1) & C >= A(3:end, 2:end-1) ...
      & C >= A(2:end-1, 1:end-2) & C >= A(2:end-1, 3:end);
  v = C.'(q.');  % the maxima in row order
  es = 0;
  for k = 1:numel(v)
    es = es + v(k);
  end
  [m, n, s] = localMaximaStats(A, 0);
  assertBits([n, s], [numel(v), es]);
end

% Bad input: an Octave error with the module's id, and the session goes on.
mexkit_expect_error(@() localMaximaStats(), 'localMaximaStats:notEnoughInputs');
mexkit_expect_error(@() localMaximaStats(ones(4)), 'localMaximaStats:notEnoughInputs');
bad = {single(ones(4)), int32(ones(4)), uint8(ones(4)), true(4), 'abcd', ...
       {1}, struct('a', 1), complex(ones(4), 1), sparse(ones(4)), @sin};
for k = 1:numel(bad)
  mexkit_expect_error(@() localMaximaStats(bad{k}, 0), 'localMaximaStats:notRealDouble');
  mexkit_expect_error(@() localMaximaStats(ones(4), bad{k}), 'localMaximaStats:notRealDouble');
end
mexkit_expect_error(@() localMaximaStats(ones(4), []), 'localMaximaStats:emptyArgument');
mexkit_expect_error(@() localMaximaStats(ones(4), zeros(1, 0)), 'localMaximaStats:emptyArgument');
mexkit_expect_error(@() localMaximaStats(ones(4, 4, 2), 0), 'localMaximaStats:notMatrix');
% Two arguments, at most three results; with none asked for, the mean goes
% to ans.
mexkit_expect_count_errors('localMaximaStats', {magic(4), 5}, 3);
localMaximaStats(magic(4), 5);
assertBits(ans, 11);
[m, n, s] = localMaximaStats(ones(5), 0);
assertBits([m, n, s], [1, 9, 9]);

disp('localMaximaStats Octave tests passed');

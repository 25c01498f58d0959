% pairwiseWeights from Octave: the in-place write as the caller sees it, the
% four modes against the broadcasting a user would write, and the errors,
% with the session still running after every rejected call.
1;

% The write reaches the caller's variable; rows are scaled in mode 1.
v = [2; 3];
R = zeros(2);
pairwiseWeights(v, ones(2), R, 1);
mexkit_assert_bits(R, [2 2; 3 3]);

% The four modes on ordinary values, bit for bit against broadcasting (abs
% and myabs agree here: no NaN and no difference of -0).
N = 37;
v = 0.5 + rand(N, 1);
v(5) = v(9);                           % a tie off the diagonal
W = randn(N);
peer = {W .* v, W .* abs(v - v.'), W .* abs(log(v ./ v.')), W ./ (abs(v - v.') + 1e-12)};
for mode = 1:4
  R = nan(N);
  pairwiseWeights(v, W, R, mode);
  mexkit_assert_bits(R, peer{mode});
end
R = nan(N);
pairwiseWeights(v, W, R, 4.9);
mexkit_assert_bits(R, peer{4});

% Mode values that select no mode leave R alone; with no rows nothing is read.
for m = {0, 5, -1, 0.5, NaN, Inf, -0.5}
  R = magic(3);
  pairwiseWeights([1; 2; 3], ones(3), R, m{1});
  mexkit_assert_bits(R, magic(3));
end
R = magic(3);
pairwiseWeights(zeros(0, 1), [], R, []);
mexkit_assert_bits(R, magic(3));

% Signed zeros: myabs(-0 - +0) is -0, so W * it has the opposite sign of W.
R = zeros(2);
pairwiseWeights([-0; 0], [1 1; 1 1], R, 2);
mexkit_assert_bits(R, [0 -0; 0 0]);

% W and R the same variable: W is replaced by what two arrays give.
A = W;
pairwiseWeights(v, A, A, 3);
mexkit_assert_bits(A, peer{3});

% v and R the same variable: column 1 of the result replaces the values while
% the later columns still read them, element by element.
A = [1 2 3; 4 5 6; 7 8 9];
Wsmall = [2 3 5; 7 11 13; 17 19 23];
expected = A;
for c = 1:3
  for r = 1:3
    expected(r, c) = Wsmall(r, c) * expected(r, 1);
  end
end
pairwiseWeights(A, Wsmall, A, 1);
mexkit_assert_bits(A, expected);

% Elements past N*N are untouched; W and R of other shapes are read as N x N.
R = -ones(1, 7);
pairwiseWeights([2; 3], [1 2 3 4 5], R, 1);
mexkit_assert_bits(R, [2 6 6 12 -1 -1 -1]);

% Shared storage: every variable that shares R's storage sees the new values;
% B(1) = B(1) gives a private copy first.
A = zeros(2);
B = A;
pairwiseWeights([2; 3], ones(2), A, 1);
mexkit_assert_bits(A, [2 2; 3 3]);
mexkit_assert_bits(B, [2 2; 3 3]);
A = zeros(2);
X = A;
X(1:end) = A(1:end);
pairwiseWeights([2; 3], ones(2), X, 1);
mexkit_assert_bits(A, [2 2; 3 3]);
A = -zeros(2);
B = A;
B(1) = B(1);
pairwiseWeights([2; 3], ones(2), A, 1);
mexkit_assert_bits(B, -zeros(2));

% Bad input: an Octave error with the module's id, R unchanged, and the
% session goes on.
R = magic(3);
W3 = ones(3);
mexkit_expect_error(@() pairwiseWeights(), 'pairwiseWeights:notEnoughInputs');
mexkit_expect_error(@() pairwiseWeights([1; 2; 3], W3, R), 'pairwiseWeights:notEnoughInputs');
bad = {single(ones(3)), int32(ones(3)), true(3), repmat('abc', 3, 1), {1}, ...
       struct('a', 1), complex(ones(3), 1), sparse(ones(3)), @sin};
for k = 1:numel(bad)
  for position = 1:4
    args = {[1; 2; 3], W3, R, 1};
    args{position} = bad{k};
    mexkit_expect_error(@() pairwiseWeights(args{:}), 'pairwiseWeights:notRealDouble');
  end
end
mexkit_expect_error(@() pairwiseWeights(zeros(3, 0), W3, R, 1), 'pairwiseWeights:tooShort');
mexkit_expect_error(@() pairwiseWeights([1; 2; 3], ones(2, 4), R, 1), 'pairwiseWeights:tooShort');
mexkit_expect_error(@() pairwiseWeights([1; 2; 3], W3, zeros(1, 8), 1), 'pairwiseWeights:tooShort');
mexkit_expect_error(@() pairwiseWeights([1; 2; 3], W3, R, []), 'pairwiseWeights:emptyArgument');
mexkit_expect_error(@() pairwiseWeights(zeros(46341, 0), W3, R, 1), 'pairwiseWeights:tooLarge');
mexkit_assert_bits(R, magic(3));
pairwiseWeights([1; 2; 3], W3, R, 1);
mexkit_assert_bits(R, repmat([1; 2; 3], 1, 3));

disp('pairwiseWeights Octave tests passed');

% pairwiseWeights from Octave: the value form R = pairwiseWeights(v, W, R0,
% mode) against the in-place call on a private copy, the in-place write as
% the caller sees it, the four modes against the broadcasting a user would
% write, and the errors, with the session still running after every rejected
% call.
1;

% The write reaches the caller's variable; rows are scaled in mode 1.
v = [2; 3];
R = zeros(2);
pairwiseWeights(v, ones(2), R, 1);
assertBits(R, [2 2; 3 3]);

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
  assertBits(R, peer{mode});
end
R = nan(N);
pairwiseWeights(v, W, R, 4.9);
assertBits(R, peer{4});

% Mode values that select no mode leave R alone; with no rows nothing is read.
for m = {0, 5, -1, 0.5, NaN, Inf, -0.5}
  R = magic(3);
  pairwiseWeights([1; 2; 3], ones(3), R, m{1});
  assertBits(R, magic(3));
end
R = magic(3);
pairwiseWeights(zeros(0, 1), [], R, []);
assertBits(R, magic(3));

% Signed zeros: myabs(-0 - +0) is -0, so W * it has the opposite sign of W.
R = zeros(2);
pairwiseWeights([-0; 0], [1 1; 1 1], R, 2);
assertBits(R, [0 -0; 0 0]);

% W and R the same variable: W is replaced by what two arrays give.
A = W;
pairwiseWeights(v, A, A, 3);
assertBits(A, peer{3});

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
assertBits(A, expected);

% Elements past N*N are untouched; W and R of other shapes are read as N x N.
R = -ones(1, 7);
pairwiseWeights([2; 3], [1 2 3 4 5], R, 1);
assertBits(R, [2 6 6 12 -1 -1 -1]);

% Shared storage: every variable that shares R's storage sees the new values;
% B(1) = B(1) gives a private copy first.
A = zeros(2);
B = A;
pairwiseWeights([2; 3], ones(2), A, 1);
assertBits(A, [2 2; 3 3]);
assertBits(B, [2 2; 3 3]);
A = zeros(2);
X = A;
X(1:end) = A(1:end);
pairwiseWeights([2; 3], ones(2), X, 1);
assertBits(A, [2 2; 3 3]);
A = -zeros(2);
B = A;
B(1) = B(1);
pairwiseWeights([2; 3], ones(2), A, 1);
assertBits(B, -zeros(2));

% The value form: R is what the in-place call leaves in a private copy of
% R0 (the tail past N*N, and all of R0 for a mode that writes nothing), in
% R0's shape, and v, W and R0 keep every bit. v and W are read as passed even
% when one of them is the array passed as R0.
v = 0.5 + rand(6, 1);
v(2) = -0;
W6 = randn(6);
tail = [-0; NaN; 7];
cases = {
  'square R0', v, W6, randn(6)
  'R0 with a tail', v, W6, [randn(36, 1); tail]
  'R0 N-D, longer than N*N', v, W6, randn(3, 4, 4)
  'W as R0', v, W6, W6
  'v as R0', randn(6), W6, []
  'no rows: R0 kept', zeros(0, 1), [], [1 -0; NaN 4]
  'row vector v: N = 1', [2 3], 5, [-1 -2]
  'large (host zeros), R0 N-D with a tail', 0.5 + rand(182, 1), randn(182), randn(3, 11045)
};
for c = 1:size(cases, 1)
  for mode = {1, 2, 3, 4, 4.9, 0, 5, -1, 0.5, NaN, Inf, -Inf, 2^32 + 1}
    [what, v0, W0, R0] = cases{c, :};
    if strcmp(what, 'v as R0')
      R0 = v0;
    end
    if isempty(W0) && ! isempty(v0)
      continue;
    end
    m = mode{1};
    if strcmp(what, 'no rows: R0 kept')
      m = [];
    end
    keptV = v0;  keptV(1:min(1, end)) = keptV(1:min(1, end));
    keptW = W0;  keptW(1:min(1, end)) = keptW(1:min(1, end));
    keptR = R0;  keptR(1:min(1, end)) = keptR(1:min(1, end));
    % The in-place call on private copies of every argument.
    X = keptR;  X(1:min(1, end)) = X(1:min(1, end));
    vX = keptV;  vX(1:min(1, end)) = vX(1:min(1, end));
    WX = keptW;  WX(1:min(1, end)) = WX(1:min(1, end));
    pairwiseWeights(vX, WX, X, m);
    if strcmp(what, 'W as R0')
      R = pairwiseWeights(v0, R0, R0, m);
    elseif strcmp(what, 'v as R0')
      R = pairwiseWeights(R0, W0, R0, m);
    else
      R = pairwiseWeights(v0, W0, R0, m);
    end
    label = sprintf('%s, mode %g', what, mode{1});
    try
      assertBits(R, X);
      assertBits(R0, keptR);
      assertBits(v0, keptV);
      assertBits(W0, keptW);
    catch e
      error('mexkit:test', '%s: %s', label, e.message);
    end
  end
end
% By hand: mode 1 scales row r by v(r); the tail of R0 is kept.
R0 = [-1; -2; -3; -4; 8; -0];
R = pairwiseWeights([2; 3], [1 5; 7 11], R0, 1);
assertBits(R, [2; 21; 10; 33; 8; -0]);
assertBits(R0, [-1; -2; -3; -4; 8; -0]);
% Of a literal in a loop: every pass sees the literal as written.
for k = 1:2
  R0 = [1 1; 1 1];
  R = pairwiseWeights([2; 3], [1 1; 1 1], R0, 1);
  assert(R0, ones(2));
end

% Four arguments, at most one result: more of either is an error that leaves
% every argument alone.
mexkit_expect_count_errors('pairwiseWeights', {[2; 3], [1 5; 7 11], [-1 -2; -3 -0], 1}, 1);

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
assertBits(R, magic(3));
pairwiseWeights([1; 2; 3], W3, R, 1);
assertBits(R, repmat([1; 2; 3], 1, 3));

% The in-place form warns once per load of the plug-in (the calls above have
% used up this load's warning; clear loads it afresh), never for the value
% form, and not at all once the user has turned the id off.
mexkit_expect_in_place_warning('pairwiseWeights', {[2; 3], [1 5; 7 11], -ones(1, 6), 3}, 3, ...
  {'argument 3 (R)', 'every variable that shares that storage', ...
   'R = pairwiseWeights(v, W, R0, mode)', 'warning(''off'', ''pairwiseWeights:inPlace'')'});

disp('pairwiseWeights Octave tests passed');

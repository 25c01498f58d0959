% normalizeColumns from Octave: B = normalizeColumns(A) returns the quotients
% and keeps A; without a result the caller's variable receives them, shared
% storage behaves as the help says, and bad input raises the module's error
% without touching the array or ending the session. The expected quotients
% come from the module's loop reference, refNormalizeColumns.
1;

function assertSameBitsAnyNaN(actual, expected)
  % Bits of every number; NaN where NaN is expected (Octave's own additions
  % may pick the other operand's NaN when both are NaN).
  assert(isequal(isnan(actual), isnan(expected)), 'NaN at other positions');
  actual(isnan(actual)) = 0;
  expected(isnan(expected)) = 0;
  assertBits(actual, expected);
end

% Random columns with a few specials, on sizes around the vector and group
% widths, against the element-by-element loop.
rand('seed', 7);
specials = [0, -0, Inf, -Inf, NaN, realmin / 4, realmax];
for shape = {[1 1], [3 5], [4 8], [17 13], [33 9], [65 31], [2 40]}
  A = (rand(shape{1}) - 0.5) .* 2 .^ round(20 * rand(shape{1}) - 10);
  hit = rand(shape{1}) < 0.03;
  A(hit) = specials(randi(numel(specials), nnz(hit), 1));
  expected = refNormalizeColumns(A);
  normalizeColumns(A);
  assertSameBitsAnyNaN(A, expected);
end

% Columns with defined results, side by side in one array.
A = [1 1e16 5 Inf 1; -1 1 -2 1 3; 0 -1e16 0 -2 0; 0 1 0 0 4];
normalizeColumns(A);
assert(A(1:2, 1), [Inf; -Inf]);
assert(all(isnan(A(3:4, 1))));
assertBits(A(:, 2), [1e16; 1; -1e16; 1]);
assertBits(A(:, 3), [5/3; -2/3; 0; 0]);
assert(5/3 != 5 * (1/3));
assert(isnan(A(1, 4)));
assertBits(A(2:4, 4), [0; -0; 0]);
assertBits(A(:, 5), [0.125; 0.375; 0; 0.5]);

% One row: ones, except NaN for zeros, infinities and NaN.
R = [2 -3 0 -0 Inf -Inf NaN 1e-310];
normalizeColumns(R);
assertBits(R(1:2), [1 1]);
assert(all(isnan(R(3:7))));
assert(R(8), 1);

% An N-D array: its columns are the runs of size(A, 1) elements.
A = reshape(1:24, 2, 3, 4);
expected = reshape(refNormalizeColumns(reshape(A, 2, 12)), 2, 3, 4);
normalizeColumns(A);
assertBits(A, expected);

% Empty arrays stay as they were.
for shape = {[0 0], [0 5], [5 0], [3 0 2]}
  E = zeros(shape{1});
  normalizeColumns(E);
  assert(size(E), shape{1});
end

% One argument, at most one result: more of either is an error that leaves
% the arguments alone.
mexkit_expect_count_errors('normalizeColumns', {[1 2; 3 2]}, 1);
mexkit_expect_count_errors('normalizeColumns', {[-0 2; 3 -0]}, 1);

% The value form: B holds exactly what the in-place call writes, in A's
% shape (N-D and empty shapes kept), and A keeps every bit. From 32768
% elements on, Octave before 11 makes B with its own zeros (the last three
% shapes).
rand('seed', 11);
for shape = {[1 1], [1 7], [7 1], [4 8], [17 13], [3 4 2], [2 1 3 2], [0 0], [0 5], [5 0], ...
             [3 0 2], [256 128], [256 130], [30 40 30]}
  A = (rand(shape{1}) - 0.5) .* 2 .^ round(20 * rand(shape{1}) - 10);
  hit = rand(shape{1}) < 0.1;
  A(hit) = specials(randi(numel(specials), nnz(hit), 1));
  kept = A;
  kept(1:min(1, end)) = kept(1:min(1, end));   % a private copy
  X = kept;
  X(1:min(1, end)) = X(1:min(1, end));
  normalizeColumns(X);
  B = normalizeColumns(A);
  assertBits(A, kept);
  assertBits(B, X);
end
% A large result is new storage, shared with nothing: two results of the same
% A are apart, and a function named zeros on the path is not what makes it.
A = 1 + rand(300, 200);
folder = tempname();
mkdir(folder);
fid = fopen(fullfile(folder, 'zeros.m'), 'w');
fprintf(fid, 'function varargout = zeros(varargin)\n  error(''mexkit:test'', ''a user function named zeros was called'');\nend\n');
fclose(fid);
shadowing = warning('off', 'Octave:shadowed-function');
addpath(folder);
B = normalizeColumns(A);
C = normalizeColumns(A);
rmpath(folder);
warning(shadowing);
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');
B(1) = 7;
assert(C(1) != 7);
X = A;
X(1) = X(1);
normalizeColumns(X);
assertBits(C, X);
% Of a slice or a copy that shares A's storage: A is kept.
A = [1 2 4; 3 2 4];
C = normalizeColumns(A(:, 2));
assertBits(C, [0.5; 0.5]);
assertBits(A, [1 2 4; 3 2 4]);
S = A;
C = normalizeColumns(S);
assertBits(A, [1 2 4; 3 2 4]);
assertBits(C, [0.25 0.5 0.5; 0.75 0.5 0.5]);
% Of a range, a diagonal and a permutation matrix: a full result.
assertBits(normalizeColumns(1:4), [1 1 1 1]);
assertBits(normalizeColumns(eye(2) * 2), [1 0; 0 1]);
P = eye(3)(:, [2 1 3]);
assertBits(normalizeColumns(P), [0 1 0; 1 0 0; 0 0 1]);

% Shared storage: a plain copy shares A's storage, so it sees the quotients.
A = [1 2; 3 2];
B = A;
normalizeColumns(A);
assertBits(A, [0.25 0.5; 0.75 0.5]);
assertBits(B, [0.25 0.5; 0.75 0.5]);
% X(:) = A shares it too.
A = [1 2; 3 2];
X = zeros(2);
X(:) = A;
normalizeColumns(X);
assertBits(A, [0.25 0.5; 0.75 0.5]);
% So do index expressions that pick a contiguous run of A: the argument has
% its own shape but A's storage.
A = [1 2 4; 3 2 4];
normalizeColumns(A(:, 2));
assertBits(A, [1 0.5 4; 3 0.5 4]);
A = [1 2 4; 3 2 4];
normalizeColumns(A(:, 2:3));
assertBits(A, [1 0.5 0.5; 3 0.5 0.5]);
A = [1 2; 3 2];
normalizeColumns(A(:));
assertBits(A, [1 2; 3 2] / 8);
A = [1 2; 3 2];
normalizeColumns(A(2:3));               % a 1 x 2 row: both elements become 1
assertBits(A, [1 1; 1 2]);
A = [1 2; 3 0];
X = A(1:end);
normalizeColumns(X);
assert(A(1:3), [1 1 1]);
assert(isnan(A(4)));
% A transpose or a non-contiguous index makes a new array.
A = [1 2; 3 2];
normalizeColumns(A');
normalizeColumns(A(1, :));
assertBits(A, [1 2; 3 2]);
% X = A; X(1) = X(1) makes a private, bit-exact copy (signs of zeros kept).
A = [-0 2; 3 2];
X = A;
X(1) = X(1);
assertBits(X, A);
normalizeColumns(X);
assertBits(A, [-0 2; 3 2]);
assertBits(X, [-0 0.5; 1 0.5]);

% What the in-place form does to values Octave shares or makes on the fly
% (the hazards the value form avoids). A literal in a script, a function or a
% loop shares its storage with the variable it is assigned to, so the
% in-place form rewrites the literal itself: a script run twice sees the
% quotients the second time. The value form leaves it as written.
folder = tempname();
mkdir(folder);
addpath(folder);
fid = fopen(fullfile(folder, 'mexkit_literal_value.m'), 'w');
fprintf(fid, 'W = [1 3; 3 1];\nB = normalizeColumns(W);\ndisp(mat2str(W));\n');
fclose(fid);
fid = fopen(fullfile(folder, 'mexkit_literal_inplace.m'), 'w');
fprintf(fid, 'W = [1 3; 3 1];\ndisp(mat2str(W));\nnormalizeColumns(W);\n');
fclose(fid);
first = evalc('mexkit_literal_value');
second = evalc('mexkit_literal_value');
assert(strtrim(first), '[1 3;3 1]');
assert(strtrim(second), '[1 3;3 1]');
first = evalc('mexkit_literal_inplace');
second = evalc('mexkit_literal_inplace');
assert(strtrim(first), '[1 3;3 1]');
assert(strtrim(second), '[0.25 0.75;0.75 0.25]');
rmpath(folder);
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');
% A range, a diagonal or a permutation matrix reaches the module as a
% temporary full copy: the in-place write is lost, without an error.
x = 1:5;
normalizeColumns(x);
assert(x, 1:5);
E = eye(3) * 2;
normalizeColumns(E);
assert(full(E), 2 * eye(3));
assert(isdiag(E));
P = eye(3)(:, [2 1 3]);
normalizeColumns(P);
assert(full(P), [0 1 0; 1 0 0; 0 0 1]);
% A wrapper that writes its argument in place changes the caller's variable.
A = [1 3; 3 1];
wrap = @(X) normalizeColumns(X);
wrap(A);
assertBits(A, [0.25 0.75; 0.75 0.25]);
% A + 0 makes a copy but turns -0 into +0; X(1) = X(1) keeps every bit.
A = [-0 1; 1 -0];
Y = A + 0;
assert(1 / Y(1), Inf);

% Bad input: the module's id, the array unchanged, and the session goes on.
mexkit_expect_error(@() normalizeColumns(), 'normalizeColumns:notEnoughInputs');
bad = {single([1 2; 3 4]), int32([1 2; 3 4]), uint8([1 2; 3 4]), true(2), 'abcd', ...
       {1}, struct('a', 1), complex([1 2; 3 4], 1), sparse([1 2; 3 4]), @sin};
for k = 1:numel(bad)
  before = bad{k};
  arg = bad{k};
  mexkit_expect_error(@() normalizeColumns(arg), 'normalizeColumns:notRealDouble');
  assert(isequal(arg, before), 'argument %d changed', k);
end
S = single([1 2; 3 4]);
mexkit_expect_error(@() normalizeColumns(S), 'normalizeColumns:notRealDouble');
assert(isequal(S, single([1 2; 3 4])));
Z = complex([1 2; 3 4], [1 1; 1 1]);
mexkit_expect_error(@() normalizeColumns(Z), 'normalizeColumns:notRealDouble');
assert(isequal(Z, complex([1 2; 3 4], [1 1; 1 1])));

% Still running: a good call after the errors works.
A = [1 3; 3 1];
normalizeColumns(A);
assertBits(A, [0.25 0.75; 0.75 0.25]);

% The in-place form warns once per load of the plug-in (the calls above have
% used up this load's warning; clear loads it afresh), never for the value
% form, and not at all once the user has turned the id off.
mexkit_expect_in_place_warning('normalizeColumns', {[1 5 Inf; -1 -2 1; 0 0 -2]}, 1, ...
  {'argument 1 (A)', 'every variable that shares that storage', ...
   'B = normalizeColumns(A)', 'warning(''off'', ''normalizeColumns:inPlace'')'});

disp('normalizeColumns Octave tests passed');

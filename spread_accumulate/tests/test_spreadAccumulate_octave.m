% spreadAccumulate from Octave: the defined results, a literal loop on random
% tables, and every bad input, with the session still running after each
% rejected call.
1;

% The worked example.
T = [NaN 3 0 2 2
     NaN 1 2 -9 -9];
assertBits(spreadAccumulate([6; 4], T, 4), [2; 0; 8; 0]);

% No rows; an empty result; counts below 1; truncated counts and positions;
% a repeated position; thirds; row order.
assertBits(spreadAccumulate(zeros(0, 1), [], 3), zeros(3, 1));
S = spreadAccumulate([1; 2], [0 0 5; 0 -2 5], 0);
assert(size(S), [0 1]);
assertBits(spreadAccumulate([1; 2; 4; 8], [0 0 9; 0 -2 9; 0 0.9 9; 0 NaN 9], 2), [0; 0]);
assertBits(spreadAccumulate(5, [0 2.7 0 1 99], 2), [2.5; 2.5]);
assertBits(spreadAccumulate(3, [0 3 0 3.9 -0.5], 4), [2; 0; 0; 1]);
assertBits(spreadAccumulate(7, [0 2 1 1], 3), [0; 7; 0]);
assertBits(spreadAccumulate(1, [NaN 3 0 1 2], 3), [1/3; 1/3; 1/3]);
assertBits(spreadAccumulate([1e16; 1; -1e16], [0 1 0; 0 1 0; 0 1 0], 1), 0);
assertBits(spreadAccumulate([6 100], [0 1 0], 2.9), [6; 0]);  % a row vector: M = 1
assertBits(spreadAccumulate(v0 = [6; 4], reshape(T, 1, []), 4), [2; 0; 8; 0]);

% Random tables against the module's loop reference, bit for bit.
rand('seed', 3);
for M = [1 5 64 333]
  L = 29;
  v = randn(M, 1) .* 10 .^ round(6 * randn(M, 1));
  v(rand(M, 1) < 0.05) = Inf;
  v(rand(M, 1) < 0.05) = NaN;
  T = [rand(M, 1), floor(rand(M, 1) * 12) - 2, floor(rand(M, 10) * L) + 0.5];
  T(rand(M, 1) < 0.1, 2) = NaN;
  assertBits(spreadAccumulate(v, T, L), refSpreadAccumulate(v, T, L));
end

% Bad input: an Octave error with the module's id, and the session goes on.
v = [6; 4];
T = [NaN 3 0 2 2; NaN 1 2 -9 -9];
mexkit_expect_error(@() spreadAccumulate(), 'spreadAccumulate:notEnoughInputs');
mexkit_expect_error(@() spreadAccumulate(v, T), 'spreadAccumulate:notEnoughInputs');
bad = {single(v), int32(v), true(2, 1), 'ab', {1}, struct('a', 1), complex(v, 1), sparse(v), @sin};
for k = 1:numel(bad)
  mexkit_expect_error(@() spreadAccumulate(bad{k}, T, 4), 'spreadAccumulate:notRealDouble');
  mexkit_expect_error(@() spreadAccumulate(v, bad{k}, 4), 'spreadAccumulate:notRealDouble');
  mexkit_expect_error(@() spreadAccumulate(v, T, bad{k}), 'spreadAccumulate:notRealDouble');
end
mexkit_expect_error(@() spreadAccumulate(v, T, []), 'spreadAccumulate:emptyArgument');
for L = {NaN, Inf, -Inf, -1, 2^31, 1e300}
  mexkit_expect_error(@() spreadAccumulate(v, T, L{1}), 'spreadAccumulate:badLength');
end
mexkit_expect_error(@() spreadAccumulate(v, [], 4), 'spreadAccumulate:tooShort');
mexkit_expect_error(@() spreadAccumulate(v, [1; 2], 4), 'spreadAccumulate:tooShort');
mexkit_expect_error(@() spreadAccumulate(v, T(:, 1:4), 4), 'spreadAccumulate:tooShort');
mexkit_expect_error(@() spreadAccumulate(zeros(2, 0), T, 4), 'spreadAccumulate:tooShort');
mexkit_expect_error(@() spreadAccumulate(v, [0 2^30; 0 1], 4), 'spreadAccumulate:tooLarge');
for p = {4, -1, NaN, Inf, 4.5, 2^31}
  B = T;
  B(1, 4) = p{1};
  mexkit_expect_error(@() spreadAccumulate(v, B, 4), 'spreadAccumulate:badPosition');
end
mexkit_expect_error(@() spreadAccumulate(v, T, 0), 'spreadAccumulate:badPosition');
message = '';
try
  spreadAccumulate([1; 1; 1], [0 1 0 0; 0 1 1 0; 0 2 3 7], 4);
catch err
  message = err.message;
end
assert(! isempty(strfind(message, 'Row 3, target 2 is 7, but the result has 4 elements')), message);
% A table with fewer rows than v has values: the message says how T is read.
message = '';
try
  spreadAccumulate([1; 1; 1], [0 1 0 0; 0 1 1 0], 4);
catch err
  message = err.message;
  assert(err.identifier, 'spreadAccumulate:tooShort');
end
assert(! isempty(strfind(message, 'v has 3 values, so T is read as 3 rows')), message);
assert(! isempty(strfind(message, 'T has 2 rows x 4 columns')), message);
% NaN and Inf are written as MATLAB prints them.
for p = {{NaN, 'is NaN'}, {Inf, 'is Inf'}, {-Inf, 'is -Inf'}}
  message = '';
  try
    spreadAccumulate(1, [0 1 p{1}{1}], 4);
  catch err
    message = err.message;
  end
  assert(! isempty(strfind(message, ['target 1 ' p{1}{2} ','])), message);
end
% Three arguments, at most one result.
mexkit_expect_count_errors('spreadAccumulate', {v, T, 4}, 1);

% The session is still usable after the errors.
assertBits(spreadAccumulate([6; 4], [NaN 3 0 2 2; NaN 1 2 -9 -9], 4), [2; 0; 8; 0]);
disp('spreadAccumulate Octave tests passed');

% pyramidReduce from Octave: the key results and the errors, with the session
% still running after every rejected call.
1;

% Copy path: same shape and bits.
for shape = {[10 100], [100 10], [0 0], [0 15], [15 0]}
  A = rand(shape{1});
  B = pyramidReduce(A);
  assert(size(B), size(A));
  assertBits(B, A);
end
assertBits(pyramidReduce(0.1 * ones(10)), 0.1 * ones(10));

% Reduce path.
assert(size(pyramidReduce(zeros(11, 11))), [5 5]);
assert(size(pyramidReduce(zeros(11, 12))), [5 6]);
assert(size(pyramidReduce(zeros(12, 13))), [6 6]);
assertBits(pyramidReduce(0.1 * ones(11)), double(single(0.1)) * ones(5));

A = repmat(0:11, 11, 1);             % element (r, c) = c
expected = double(single([23/26 2.5 4.5 6.5 8.5 263/26]));
assertBits(pyramidReduce(A), repmat(expected, 5, 1));
A = repmat((0:10)', 1, 12);          % element (r, c) = r
expected = double(single([23/26; 2.5; 4.5; 6.5; 261/31]));
assertBits(pyramidReduce(A), repmat(expected, 1, 6));

A = ones(12);
A(6, 6) = 1e40;
B = pyramidReduce(A);
assert(all(isinf(B(2:4, 2:4))(:)));
assert(B(1, 1), 1);

% Bad input: an Octave error with the module's id, and the session goes on.
mexkit_expect_error(@() pyramidReduce(), 'pyramidReduce:notEnoughInputs');
bad = {single(ones(12)), int32(ones(12)), uint8(ones(12)), true(12), 'abcdefghijkl', ...
       {1}, struct('a', 1), complex(ones(12), 1), sparse(ones(12)), @sin};
for k = 1:numel(bad)
  mexkit_expect_error(@() pyramidReduce(bad{k}), 'pyramidReduce:notRealDouble');
end
mexkit_expect_error(@() pyramidReduce(ones(12, 12, 2)), 'pyramidReduce:notMatrix');
% One argument, at most one result.
mexkit_expect_count_errors('pyramidReduce', {reshape(1:144, 12, 12)}, 1);
% An image as imread gives it gets a hint: convert it, pass one channel.
rgb = uint8(reshape(mod(0:431, 256), 12, 12, 3));
message = '';
try
  pyramidReduce(rgb);
catch err
  message = err.message;
  assert(err.identifier, 'pyramidReduce:notRealDouble');
end
assert(! isempty(strfind(message, 'double(A)')), message);
assert(! isempty(strfind(message, 'A(:, :, 1)')), message);
assert(! isempty(strfind(message, 'grey image')), message);
assertBits(pyramidReduce(double(rgb(:, :, 1))), pyramidReduce(double(rgb)(:, :, 1)));
% Every numeric or logical class that is not double gets the hint to convert.
for c = {int8(1), uint16(1), int32(1), uint64(1), single(1), true}
  message = '';
  try
    pyramidReduce(repmat(c{1}, 12, 12));
  catch err
    message = err.message;
  end
  assert(! isempty(strfind(message, 'convert it with double(A).')) ...
         || ! isempty(strfind(message, 'Convert it with double(A).')), message);
end
% No result asked for: B goes to ans.
pyramidReduce(ones(3));
assertBits(ans, ones(3));

disp('pyramidReduce Octave tests passed');

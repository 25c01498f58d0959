% packMapStack from Octave: the key tables, the two stack shapes, and the
% errors, with the session still running after every rejected call.
1;

s = (1:30)' + 0.25;                  % distinct values s(1) .. s(30)

% No maps, and maps that are all empty.
v = packMapStack(s, zeros(0, 2));
assert(size(v), [0 1]);
v = packMapStack([], zeros(3, 2));
assert(size(v), [0 1]);

assertBits(packMapStack(s(1:6), [3 2]), s(1:6));
assertBits(packMapStack(s(1:24), [4 3; 2 2]), s([1:12, 13 14 17 18]));
assertBits(packMapStack(s, [5 2; 0 2; 3 1]), s([1:10, 21 22 23]));
assertBits(packMapStack(s, [5 2; 3 0; 3 1]), s([1:10, 21 22 23]));
assertBits(packMapStack(s(1:24), [4 3 NaN; 2 2 -7]), s([1:12, 13 14 17 18]));
assertBits(packMapStack(s(1:12), [2 3; 3 2]), s([1:6, 7 8 9 9 10 11]));
assertBits(packMapStack(s(1:18), [3 3; 2.5 2.5]), [s([1:9, 10 11 13 14]); 0; 0]);
assertBits(packMapStack(s(1), [1.5 1.5]), [s(1); 0]);

% An R0 x C0 x K stack and an R0 x (K*C0) stack give the same result.
levels = [8 10; 4 5; 2 3; 0 0; 1 1];
K = rows(levels);
cube = zeros(8, 10, K);
for k = 1:K
  cube(1:levels(k, 1), 1:levels(k, 2), k) = rand(levels(k, :));
end
expected = [];
for k = 1:K
  expected = vertcat(expected, reshape(cube(1:levels(k, 1), 1:levels(k, 2), k), [], 1));
end
assertBits(packMapStack(cube, levels), expected);
assertBits(packMapStack(reshape(cube, 8, []), levels), expected);

% Bad input: an Octave error with the module's id, and the session goes on.
mexkit_expect_error(@() packMapStack(), 'packMapStack:notEnoughInputs');
mexkit_expect_error(@() packMapStack(s), 'packMapStack:notEnoughInputs');
bad = {single(s), int32(s), true(30, 1), 'abc', {1}, struct('a', 1), complex(s, 1), ...
       sparse(s), @sin};
for k = 1:numel(bad)
  mexkit_expect_error(@() packMapStack(bad{k}, [3 2]), 'packMapStack:notRealDouble');
  mexkit_expect_error(@() packMapStack(s, bad{k}), 'packMapStack:notRealDouble');
end
mexkit_expect_error(@() packMapStack(s, [4; 2]), 'packMapStack:tableTooNarrow');
% Two arguments, at most one result.
mexkit_expect_count_errors('packMapStack', {s, [3 2]}, 1);
% NaN and Inf are written as MATLAB prints them; counts agree with their nouns.
for t = {{[4 3; NaN 2], 'is NaN;'}, {[4 3; 2 Inf], 'is Inf;'}, {[-Inf 3; 2 2], 'is -Inf;'}, ...
         {4, 'has 1 row but 1 element;'}, {[4; 2], 'has 2 rows but 2 elements;'}}
  message = '';
  try
    packMapStack(s, t{1}{1});
  catch err
    message = err.message;
  end
  assert(! isempty(strfind(message, t{1}{2})), message);
end
mexkit_expect_error(@() packMapStack(s, zeros(2, 0)), 'packMapStack:tableTooNarrow');
for t = {[4 3; 2 -1], [4 3; -0.5 2], [4 3; NaN 2], [4 Inf; 2 2], [-Inf 3; 2 2]}
  mexkit_expect_error(@() packMapStack(s, t{1}), 'packMapStack:badTable');
end
mexkit_expect_error(@() packMapStack(s, [1 1; 50000 50000]), 'packMapStack:tooLarge');
mexkit_expect_error(@() packMapStack(s, [40000 40000; 40000 40000]), 'packMapStack:tooLarge');
mexkit_expect_error(@() packMapStack(s, [40000 40000; 0 0]), 'packMapStack:tooLarge');
mexkit_expect_error(@() packMapStack(s, [3e9 0; 2 2]), 'packMapStack:tooLarge');
mexkit_expect_error(@() packMapStack(s(1:17), [4 3; 2 2]), 'packMapStack:tooShort');
mexkit_expect_error(@() packMapStack(s(1:10), [2 3; 3 2]), 'packMapStack:tooShort');
mexkit_expect_error(@() packMapStack(s(1:5), [3 2]), 'packMapStack:tooShort');
% The messages name the culprit.
messages = {};
for call = {@() packMapStack(s(1:17), [4 3; 2 2]), @() packMapStack(s, [4 3; 2 -1])}
  try
    call{1}();
  catch err
    messages{end+1} = err.message;
  end
end
assert(numel(messages), 2);
assert(! isempty(strfind(messages{1}, 'map 2')), messages{1});
assert(! isempty(strfind(messages{2}, '(2, 2)')), messages{2});

% The session is still alive and the module still works.
assertBits(packMapStack(s(1:18), [4 3; 2 2]), s([1:12, 13 14 17 18]));

disp('packMapStack Octave tests passed');

% Every error id the modules raise, each with the arguments that cause it.
% The call must raise that id and leave every argument with the same bits
% as before (assertErrorKeeps): an argument check comes before anything is
% read, written or allocated. Each section is one test.
A = [1 2 3; 4 5 6];                        % written in place when accepted
wrongClasses = {single(A), int32(A), uint8(A), A > 2, 'abcd', {1}, struct('a', 1), ...
                complex(A, 1), sparse(A), @sin};

%% pyramidReduce: the error ids
cases = {{}, 'notEnoughInputs'; {ones(12, 12, 2)}, 'notMatrix'};
for k = 1:numel(wrongClasses)
  cases(end + 1, :) = {wrongClasses(k), 'notRealDouble'};
end
for k = 1:size(cases, 1)
  assertErrorKeeps('pyramidReduce', cases{k, 1}, ['pyramidReduce:' cases{k, 2}]);
end

%% packMapStack: the error ids
s = (1:30)';
cases = {{}, 'notEnoughInputs'; {s}, 'notEnoughInputs'; ...
         {s, [4; 2]}, 'tableTooNarrow'; {s, zeros(2, 0)}, 'tableTooNarrow'; ...
         {s, [4 3; 2 -1]}, 'badTable'; {s, [4 3; -0.5 2]}, 'badTable'; ...
         {s, [4 3; NaN 2]}, 'badTable'; {s, [4 Inf; 2 2]}, 'badTable'; ...
         {s, [1 1; 50000 50000]}, 'tooLarge'; {s, [40000 40000; 0 0]}, 'tooLarge'; ...
         {s, [3e9 0; 2 2]}, 'tooLarge'; ...
         {s(1:17), [4 3; 2 2]}, 'tooShort'; {s(1:10), [2 3; 3 2]}, 'tooShort'; ...
         {s(1:5), [3 2]}, 'tooShort'};
for k = 1:numel(wrongClasses)
  cases(end + 1, :) = {{wrongClasses{k}, [3 2]}, 'notRealDouble'};
  cases(end + 1, :) = {{s, wrongClasses{k}}, 'notRealDouble'};
end
for k = 1:size(cases, 1)
  assertErrorKeeps('packMapStack', cases{k, 1}, ['packMapStack:' cases{k, 2}]);
end

%% localMaximaStats: the error ids
cases = {{}, 'notEnoughInputs'; {ones(4)}, 'notEnoughInputs'; ...
         {ones(4), []}, 'emptyArgument'; {ones(4), zeros(1, 0)}, 'emptyArgument'; ...
         {ones(4, 4, 2), 0}, 'notMatrix'};
for k = 1:numel(wrongClasses)
  cases(end + 1, :) = {{wrongClasses{k}, 0}, 'notRealDouble'};
  cases(end + 1, :) = {{ones(4), wrongClasses{k}}, 'notRealDouble'};
end
for k = 1:size(cases, 1)
  assertErrorKeeps('localMaximaStats', cases{k, 1}, ['localMaximaStats:' cases{k, 2}]);
end

%% normalizeColumns: the error ids
cases = {{}, 'notEnoughInputs'};
for k = 1:numel(wrongClasses)
  cases(end + 1, :) = {wrongClasses(k), 'notRealDouble'};
end
for k = 1:size(cases, 1)
  assertErrorKeeps('normalizeColumns', cases{k, 1}, ['normalizeColumns:' cases{k, 2}]);
end

%% pairwiseWeights: the error ids, R unchanged
v = [1; 2; 3];
W = magic(3);
R = -magic(3);
cases = {{}, 'notEnoughInputs'; {v, W, R}, 'notEnoughInputs'; ...
         {zeros(46341, 0), W, R, 1}, 'tooLarge'; ...
         {zeros(3, 0), W, R, 1}, 'tooShort'; {v, ones(2, 4), R, 1}, 'tooShort'; ...
         {v, W, zeros(1, 8), 1}, 'tooShort'; {v, W, R, []}, 'emptyArgument'};
for k = 1:numel(wrongClasses)
  for position = 1:4
    args = {v, W, R, 2};
    args{position} = wrongClasses{k};
    cases(end + 1, :) = {args, 'notRealDouble'};
  end
end
for k = 1:size(cases, 1)
  assertErrorKeeps('pairwiseWeights', cases{k, 1}, ['pairwiseWeights:' cases{k, 2}]);
end
assertBits(R, -magic(3), 'R after every rejected call');

%% spreadAccumulate: the error ids
v = [6; 4];
T = [NaN 3 0 2 2; NaN 1 2 -9 -9];
cases = {{}, 'notEnoughInputs'; {v, T}, 'notEnoughInputs'; {v, T, []}, 'emptyArgument'; ...
         {v, [], 4}, 'tooShort'; {v, [1; 2], 4}, 'tooShort'; {v, T(:, 1:4), 4}, 'tooShort'; ...
         {zeros(2, 0), T, 4}, 'tooShort'; {v, [0 2^30; 0 1], 4}, 'tooLarge'; ...
         {v, T, 0}, 'badPosition'};
for L = {NaN, Inf, -Inf, -1, 2^31, 1e300}
  cases(end + 1, :) = {{v, T, L{1}}, 'badLength'};
end
for p = {4, -1, NaN, Inf, 4.5, 2^31}
  B = T;
  B(1, 4) = p{1};
  cases(end + 1, :) = {{v, B, 4}, 'badPosition'};
end
for k = 1:numel(wrongClasses)
  cases(end + 1, :) = {{wrongClasses{k}, T, 4}, 'notRealDouble'};
  cases(end + 1, :) = {{v, wrongClasses{k}, 4}, 'notRealDouble'};
  cases(end + 1, :) = {{v, T, wrongClasses{k}}, 'notRealDouble'};
end
for k = 1:size(cases, 1)
  assertErrorKeeps('spreadAccumulate', cases{k, 1}, ['spreadAccumulate:' cases{k, 2}]);
end

% The value forms of the two in-place modules, and the argument counts.
% B = normalizeColumns(A) and R = pairwiseWeights(v, W, R0, mode) leave their
% arguments alone and return what the in-place call would have written into
% a private copy; one result or one argument too many raises
% moduleName:tooManyOutputs or moduleName:tooManyInputs with every argument
% unchanged. Each section is one test.
tiny = 5e-324;
A = [1   5  1e16  Inf  NaN  tiny  -0  0.1; ...
     -1 -2  1     1    1    tiny  -0  0.2; ...
     0   0  -1e16 -2   2    0     -0  0.3];
% v, W and R0: the mode-3 case 'value forms' (R0 longer than N*N: a tail of 4)
c = pairwiseWeightsLogCases('value forms');
v = c.v;
W = c.W;
R0 = c.R;

%% B = normalizeColumns(A) leaves A alone and returns the in-place result
before = typecast(A(:), 'uint64');
B = normalizeColumns(A);
assertBits(A, reshape(typecast(before, 'double'), size(A)), 'A after the value form');
assertBits(B, refNormalizeColumns(A), 'B');
C = A;
C(1) = C(1);
normalizeColumns(C);
assertBits(B, C, 'B against the in-place form');
assertBits(normalizeColumns(zeros(0, 3)), zeros(0, 3), 'empty');
assertBits(normalizeColumns([3 0 -2 tiny]), refNormalizeColumns([3 0 -2 tiny]), 'one row');

%% a literal passed to the value form is the same literal on every call
for k = 1:3
  L = [1 3; 3 1];
  B = normalizeColumns(L);
  assertBits(L, [1 3; 3 1], sprintf('the literal after call %d', k));
  assertBits(B, [0.25 0.75; 0.75 0.25], sprintf('the result of call %d', k));
end

%% R = pairwiseWeights(v, W, R0, mode) leaves R0 alone, for every mode
for mode = [1 2 3 4 4.9 0 5 -1 NaN]
  R = pairwiseWeights(v, W, R0, mode);
  assertBits(R0, -reshape(1:53, 1, 53), sprintf('R0 after mode %g', mode));
  assertBits(R, refPairwiseWeights(v, W, R0, mode), sprintf('mode %g', mode));
  X = R0;
  X(1) = X(1);
  pairwiseWeights(v, W, X, mode);
  assertBits(R, X, sprintf('mode %g against the in-place form', mode));
end
R = pairwiseWeights(zeros(0, 1), [], magic(3), []);
assertBits(R, magic(3), 'no values: a copy of R0');

%% the value form reads v and W as passed, even when R0 is the same array
S = sin((1:3)' * (1:3));
R = pairwiseWeights(S, S, S, 1);   % v is S(1:3), W is S
assertBits(S, sin((1:3)' * (1:3)), 'S after the call');
assertBits(R, refPairwiseWeights(S, S, S, 1), 'R');
R = pairwiseWeights(S(:, 1), S, S, 2);
assertBits(R, refPairwiseWeights(S(:, 1), S, S, 2), 'W the same as R0');

%% one result too many raises moduleName:tooManyOutputs, arguments unchanged
x = [1 2 3; 4 5 6];
cases = {'pyramidReduce', {ones(12)}, 2; 'packMapStack', {(1:6)', [3 2]}, 2; ...
         'localMaximaStats', {ones(4), 0}, 4; 'normalizeColumns', {x}, 2; ...
         'pairwiseWeights', {[1; 2], ones(2), x, 1}, 2; ...
         'spreadAccumulate', {[6; 4], [0 1 0; 0 1 1], 2}, 2};
for k = 1:size(cases, 1)
  assertErrorKeeps(cases{k, 1}, cases{k, 2}, [cases{k, 1} ':tooManyOutputs'], cases{k, 3});
end

%% one argument too many raises moduleName:tooManyInputs, arguments unchanged
x = [1 2 3; 4 5 6];
cases = {'pyramidReduce', {ones(12), 3}; 'packMapStack', {(1:6)', [3 2], 1}; ...
         'localMaximaStats', {ones(4), 0, 1}; 'normalizeColumns', {x, 1}; ...
         'pairwiseWeights', {[1; 2], ones(2), x, 1, 0}; ...
         'spreadAccumulate', {[6; 4], [0 1 0; 0 1 1], 2, 1}};
for k = 1:size(cases, 1)
  assertErrorKeeps(cases{k, 1}, cases{k, 2}, [cases{k, 1} ':tooManyInputs']);
  assertErrorKeeps(cases{k, 1}, cases{k, 2}, [cases{k, 1} ':tooManyInputs'], 1);
end

%% every defined number of results still works
B = pyramidReduce(ones(12));
assertBits(B, ones(6), 'pyramidReduce');
localMaximaStats([0 0 0; 0 2 0; 0 0 0], 1);   % no result asked for: raises nothing
m = localMaximaStats([0 0 0; 0 2 0; 0 0 0], 1);
[m2, n2] = localMaximaStats([0 0 0; 0 2 0; 0 0 0], 1);
[m3, n3, s3] = localMaximaStats([0 0 0; 0 2 0; 0 0 0], 1);
assertBits([m m2 n2 m3 n3 s3], [2 2 1 2 1 2], 'localMaximaStats with one to three results');
x = [1 3; 3 1];
normalizeColumns(x);
assertBits(x, [0.25 0.75; 0.75 0.25], 'normalizeColumns in place');

%% the first in-place call of a load warns moduleName:inPlace once; warning off silences it
cases = {'normalizeColumns', {[1 5; -1 -2]}, 1, 'argument 1 (A)', 'B = normalizeColumns(A)'; ...
         'pairwiseWeights', {[2; 3], [1 5; 7 11], zeros(2), 3}, 3, 'argument 3 (R)', ...
         'R = pairwiseWeights(v, W, R0, mode)'};
for k = 1:size(cases, 1)
  name = cases{k, 1};
  id = [name ':inPlace'];
  state = warning('query', id);
  warning('on', id);
  clear(name);                        % a fresh load of the plug-in
  lastwarn('');
  args = cases{k, 2};
  expected = feval(name, args{:});
  [~, got] = lastwarn();
  assert(isempty(got), [name ': the value form warned']);
  feval(name, args{:});
  [msg, got] = lastwarn();
  assert(strcmp(got, id), sprintf('%s: the first in-place call raised "%s"', name, got));
  for text = {cases{k, 4}, cases{k, 5}, 'every variable that shares that storage', ...
              ['warning(''off'', ''' id ''')']}
    assert(~isempty(strfind(msg, text{1})), sprintf('%s: no "%s" in: %s', name, text{1}, msg));
  end
  assertBits(args{cases{k, 3}}, expected, [name ' in place, warned']);
  lastwarn('');
  feval(name, args{:});
  [~, got] = lastwarn();
  assert(isempty(got), [name ': the second in-place call warned']);
  warning('off', id);
  clear(name);
  feval(name, args{:});
  [~, got] = lastwarn();
  assert(isempty(got), [name ': warned with the id turned off']);
  warning(state.state, id);
end

function cases = cases_pairwiseWeights()
%CASES_PAIRWISEWEIGHTS  Bad and borderline inputs of pairwiseWeights(v, W, R,
%   mode), which writes R in place, and of R = pairwiseWeights(v, W, R0,
%   mode), which leaves R0 alone: a rejected call leaves every argument, R
%   included, unchanged.
  m = 'pairwiseWeights';
  id = @(reason) [m ':' reason];
  v = [2; 3];
  W = [1 5; 7 11];
  R = [-1 -2; -3 -4];
  rows = [2 10; 21 33];                 % mode 1: row r scaled by v(r)
  call = @(name, args, expect, varargin) rel_case(name, args, expect, 'nargout', 0, varargin{:});
  valid = @(name, args, check, varargin) rel_case(name, args, check, 'nargout', 0, ...
                                                  'inplace', 3, varargin{:});
  cases = {
    call('no arguments', {}, id('notEnoughInputs'))
    call('one argument', {v}, id('notEnoughInputs'))
    call('two arguments', {v, W}, id('notEnoughInputs'))
    call('three arguments (one too few)', {v, W, R}, id('notEnoughInputs'))
    call('five arguments', {v, W, R, 1, 1}, id('tooManyInputs'))
    rel_case('five arguments, one result', {v, W, R, 1, 'x'}, id('tooManyInputs'))
    rel_case('two results', {v, W, R, 1}, id('tooManyOutputs'), 'nargout', 2)
    rel_case('two results of three arguments', {v, W, R}, id('tooManyOutputs'), 'nargout', 2)
  }';
  wrong = rel_wrong_classes(m, {v, W, R, 1}, {'v', 'W', 'R', 'mode'});
  cases = [cases, cellfun(@(c) setfield(c, 'nargout', 0), wrong, 'UniformOutput', false)];
  keep = @(o, a, b) bitsProblem(a{3}, R, 'R');
  value = @(name, args, check) rel_case(name, args, check);
  result = @(expected) @(o, a, b) bitsProblem(o{1}, expected, 'R');
  cases = [cases, {
    call('v 46341 x 1: N*N reaches 2^31', {zeros(46341, 1), W, R, 1}, id('tooLarge'))
    call('v 2^31 x 0', {zeros(2^31, 0), W, R, 1}, id('tooLarge'))
    call('v 2^32 x 0 (low 32 bits 0)', {zeros(2^32, 0), W, R, 1}, id('tooLarge'))
    call('v (2^32+2) x 0 (low 32 bits 2)', {zeros(2^32 + 2, 0), W, R, 1}, id('tooLarge'))
    call('v 2 x 0: N rows, no values', {zeros(2, 0), W, R, 1}, id('tooShort'))
    call('W 2x1, fewer than N*N', {v, [1; 2], R, 1}, id('tooShort'))
    call('W empty', {v, [], R, 1}, id('tooShort'))
    call('R 1x3, fewer than N*N', {v, W, [1 2 3], 1}, id('tooShort'))
    call('R empty', {v, W, [], 1}, id('tooShort'))
    call('mode empty with N > 0', {v, W, R, []}, id('emptyArgument'))
    call('mode empty with N > 0, R 2x2x1', {v, W, R, zeros(1, 0)}, id('emptyArgument'))
    % Valid by definition.
    valid('N = 0: nothing read, mode may be empty', {zeros(0, 1), [], [], []}, ...
          @(o, a, b) bitsProblem(a{3}, [], 'R'))
    valid('N = 0 with a 2x2 R untouched', {zeros(0, 3), W, R, []}, keep)
    valid('mode 0 writes nothing', {v, W, R, 0}, keep)
    valid('mode 5 writes nothing', {v, W, R, 5}, keep)
    valid('mode -1 writes nothing', {v, W, R, -1}, keep)
    valid('mode 0.5 writes nothing', {v, W, R, 0.5}, keep)
    valid('mode NaN writes nothing', {v, W, R, NaN}, keep)
    valid('mode Inf writes nothing', {v, W, R, Inf}, keep)
    valid('mode 2^31+1 writes nothing', {v, W, R, 2^31 + 1}, keep)
    valid('mode -2^31-1 writes nothing', {v, W, R, -2^31 - 1}, keep)
    valid('mode 1.9 acts as 1', {v, W, R, 1.9}, @(o, a, b) bitsProblem(a{3}, rows, 'R'))
    valid('mode [1 2 3]: element 0 only', {v, W, R, [1 2 3]}, ...
          @(o, a, b) bitsProblem(a{3}, rows, 'R'))
    valid('mode 4.9 acts as 4', {v, W, R, 4.9}, ...
          @(o, a, b) bitsProblem(a{3}, W ./ (abs(v - v') + 1e-12), 'R'))
    valid('R longer than N*N: the rest untouched', {v, W, [R(:); 7; 8], 1}, ...
          @(o, a, b) bitsProblem(a{3}, [rows(:); 7; 8], 'R'))
    valid('W a 4x1 column of N*N elements', {v, W(:), R, 1}, ...
          @(o, a, b) bitsProblem(a{3}, rows, 'R'))
    valid('W 2x1x2: only N*N elements read', {v, reshape(W, 2, 1, 2), R, 1}, ...
          @(o, a, b) bitsProblem(a{3}, rows, 'R'))
    valid('v 2x1x2: N rows, the first N values read', {cat(3, v, [9; 9]), W, R, 1}, ...
          @(o, a, b) bitsProblem(a{3}, rows, 'R'))
    valid('row vector v gives N = 1', {[2 3], W, R, 1}, ...
          @(o, a, b) bitsProblem(a{3}, [2 -2; -3 -4], 'R'))
    valid('W and R one array', {v, W, W, 1}, @(o, a, b) bitsProblem(a{3}, rows, 'R'), ...
          'inplace', [2 3])
    % The value form: R0 is only read; R is R0 with the first N*N elements
    % replaced, or all of R0 when nothing is written.
    value('R = pairwiseWeights(v, W, R0, 1)', {v, W, R, 1}, result(rows))
    value('value form, mode 0 copies R0', {v, W, R, 0}, result(R))
    value('value form, mode NaN copies R0', {v, W, R, NaN}, result(R))
    value('value form, mode -Inf copies R0', {v, W, R, -Inf}, result(R))
    value('value form, N = 0 copies R0', {zeros(0, 1), [], R, []}, result(R))
    value('value form, R0 2x3x1x2 keeps tail and shape', {v, W, reshape(1:12, 2, 3, 1, 2), 1}, ...
          result(reshape([rows(:); (5:12)'], 2, 3, 1, 2)))
    value('value form, W and R0 one array', {v, W, W, 1}, result(rows))
    value('value form, v and R0 one array', {W, W, W, 1}, result(W .* W(:, 1)))
  }'];
end

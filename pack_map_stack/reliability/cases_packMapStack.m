function cases = cases_packMapStack()
%CASES_PACKMAPSTACK  Bad and borderline inputs of v = packMapStack(stack,
%   sizes): K maps of the first map's block size, sizes(k, :) = [rows cols].
  m = 'packMapStack';
  id = @(reason) [m ':' reason];
  s = (1:24)';
  sizes = [4 3; 2 2];
  packed = [(1:12)'; 13; 14; 17; 18];
  result = @(expected) @(o, a, b) bitsProblem(o{1}, expected, 'v');
  cases = {
    rel_case('no arguments', {}, id('notEnoughInputs'))
    rel_case('one argument (one too few)', {s}, id('notEnoughInputs'))
  }';
  cases = [cases, rel_wrong_classes(m, {s, sizes}, {'stack', 'sizes'})];
  cases = [cases, {
    rel_case('sizes one column', {s, [4; 2]}, id('tableTooNarrow'))
    rel_case('sizes 2x1x1 vs 1 column 3 elements', {s, [4; 2; 3]}, id('tableTooNarrow'))
    rel_case('sizes entry NaN', {s, [4 3; NaN 2]}, id('badTable'))
    rel_case('sizes entry Inf', {s, [4 3; 2 Inf]}, id('badTable'))
    rel_case('sizes entry -1', {s, [4 3; -1 2]}, id('badTable'))
    rel_case('sizes entry -0.5', {s, [4 3; 2 -0.5]}, id('badTable'))
    rel_case('sizes entry -Inf', {s, [-Inf 3; 2 2]}, id('badTable'))
    rel_case('map of 46341 x 46341', {s, [46341 46341]}, id('tooLarge'))
    rel_case('map of 2^31 x 1', {s, [2^31 1]}, id('tooLarge'))
    rel_case('total of 2^31 elements', {s, [40000 40000; 40000 40000]}, id('tooLarge'))
    rel_case('K * S of 2^31 elements', {s, [30000 30000; 0 0; 0 0]}, id('tooLarge'))
    rel_case('first row count 2^31, map 2 with columns', {s, [2^31 0; 2 2]}, id('tooLarge'))
    rel_case('stack 2^31 x 0', {zeros(2^31, 0), sizes}, id('tooLarge'))
    rel_case('sizes 2^31 x 0', {s, zeros(2^31, 0)}, id('tooLarge'))
    rel_case('sizes (2^32+2) x 0 (low 32 bits 2)', {s, zeros(2^32 + 2, 0)}, id('tooLarge'))
    rel_case('stack one element short of map 2', {s(1:17), sizes}, id('tooShort'))
    rel_case('stack empty', {[], [1 1]}, id('tooShort'))
    rel_case('taller map reads past the stack', {(1:10)', [2 3; 3 2]}, id('tooShort'))
    rel_case('first map larger than the stack', {s, [5 5]}, id('tooShort'))
    % Valid by definition.
    rel_case('worked example', {s, sizes}, result(packed))
    rel_case('stack just long enough for map 2', {s(1:18), sizes}, result(packed))
    rel_case('no maps: empty result, stack not read', {[], zeros(0, 2)}, result(zeros(0, 1)))
    rel_case('no maps, one-column table', {[], zeros(0, 1)}, result(zeros(0, 1)))
    rel_case('all maps (0, 0)', {[], [0 0; 0 0]}, result(zeros(0, 1)))
    rel_case('-0 entries count as 0', {[], [-0 -0]}, result(zeros(0, 1)))
    rel_case('first row 2^31 x 0: empty map', {[], [2^31 0]}, result(zeros(0, 1)))
    rel_case('third column ignored', {s, [sizes [NaN; -1]]}, result(packed))
    rel_case('taller map reads into the next block', {(1:12)', [2 3; 3 2]}, ...
             result([(1:6)'; 7; 8; 9; 9; 10; 11]))
    rel_case('fractional sizes leave zeros at the end', {(1:18)', [3 3; 2.5 2.5]}, ...
             result([(1:9)'; 10; 11; 13; 14; 0; 0]))
    rel_case('stack as R0 x C0 x K', {reshape(s, 4, 3, 2), sizes}, result(packed))
    rel_case('three arguments', {s, sizes, 'x'}, id('tooManyInputs'))
    rel_case('three arguments, no result', {s, sizes, sizes}, id('tooManyInputs'), 'nargout', 0)
    rel_case('two results', {s, sizes}, id('tooManyOutputs'), 'nargout', 2)
    rel_case('no result asked for', {s, sizes}, @(o, a, b) '', 'nargout', 0)
  }'];
end

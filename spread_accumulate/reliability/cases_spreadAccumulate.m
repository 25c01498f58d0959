function cases = cases_spreadAccumulate()
%CASES_SPREADACCUMULATE  Bad and borderline inputs of S = spreadAccumulate(v,
%   T, L): positions counted from 0, row i of T holding (any, count, targets).
  m = 'spreadAccumulate';
  id = @(reason) [m ':' reason];
  v = [6; 4];
  T = [NaN 3 0 2 2; NaN 1 2 0 0];
  S = [2; 0; 8; 0];
  result = @(expected) @(o, a, b) bitsProblem(o{1}, expected, 'S');
  cases = {
    rel_case('no arguments', {}, id('notEnoughInputs'))
    rel_case('one argument', {v}, id('notEnoughInputs'))
    rel_case('two arguments (one too few)', {v, T}, id('notEnoughInputs'))
  }';
  cases = [cases, rel_wrong_classes(m, {v, T, 4}, {'v', 'T', 'L'})];
  cases = [cases, {
    rel_case('L empty', {v, T, []}, id('emptyArgument'))
    rel_case('L NaN', {v, T, NaN}, id('badLength'))
    rel_case('L Inf', {v, T, Inf}, id('badLength'))
    rel_case('L -Inf', {v, T, -Inf}, id('badLength'))
    rel_case('L -1', {v, T, -1}, id('badLength'))
    rel_case('L 2^31', {v, T, 2^31}, id('badLength'))
    rel_case('L 2^32+4 (low 32 bits 4)', {v, T, 2^32 + 4}, id('badLength'))
    rel_case('L 1e10', {v, T, 1e10}, id('badLength'))
    rel_case('v 2^31 x 0', {zeros(2^31, 0), T, 4}, id('tooLarge'))
    rel_case('v 2^32 x 0 (low 32 bits 0)', {zeros(2^32, 0), T, 4}, id('tooLarge'))
    rel_case('v (2^30+1) x 0: count column past 2^31', {zeros(2^30 + 1, 0), [], 4}, id('tooLarge'))
    rel_case('v 2^30 x 0: count column below 2^31, T empty', {zeros(2^30, 0), [], 4}, id('tooShort'))
    rel_case('count 2^30: targets past index 2^31', {v, [0 2^30 0; 0 0 0], 4}, id('tooLarge'))
    rel_case('T without a count column', {v, [0; 0], 4}, id('tooShort'))
    rel_case('T empty', {v, [], 4}, id('tooShort'))
    rel_case('T one column short of the count', {v, T(:, 1:4), 4}, id('tooShort'))
    rel_case('count 1e9 in a short table', {v, [0 1e9 0; 0 0 0], 4}, id('tooShort'))
    rel_case('v 2 x 0: counted rows without values', {zeros(2, 0), T, 4}, id('tooShort'))
    rel_case('position -1', {v, [0 1 -1; 0 0 0], 4}, id('badPosition'))
    rel_case('position L', {v, [0 1 4; 0 0 0], 4}, id('badPosition'))
    rel_case('position 4.5 with L 4', {v, [0 1 4.5; 0 0 0], 4}, id('badPosition'))
    rel_case('position NaN', {v, [0 1 NaN; 0 0 0], 4}, id('badPosition'))
    rel_case('position Inf', {v, [0 1 Inf; 0 0 0], 4}, id('badPosition'))
    rel_case('position 2^31', {v, [0 1 2^31; 0 0 0], 4}, id('badPosition'))
    rel_case('position -2^31', {v, [0 1 -2^31; 0 0 0], 4}, id('badPosition'))
    rel_case('position 2^32 (low 32 bits 0)', {v, [0 1 2^32; 0 0 0], 4}, id('badPosition'))
    rel_case('any position with L 0', {v, T, 0}, id('badPosition'))
    rel_case('last row''s position bad', {v, [0 1 0; 0 1 7], 4}, id('badPosition'))
    % Valid by definition.
    rel_case('worked example', {v, T, 4}, result(S))
    rel_case('no rows: L zeros, T not read', {zeros(0, 1), [], 3}, result(zeros(3, 1)))
    rel_case('L 0 and no counted row', {v, [0 0; 0 -1], 0}, result(zeros(0, 1)))
    rel_case('L -0.5 truncates to 0', {zeros(0, 1), [], -0.5}, result(zeros(0, 1)))
    rel_case('L 3.9 truncates to 3', {zeros(0, 1), [], 3.9}, result(zeros(3, 1)))
    rel_case('counts 0, -2, 0.9, NaN skip their rows', {[1; 2; 3; 4], [0 0 9; 0 -2 9; 0 0.9 9; 0 NaN 9], 2}, ...
             result(zeros(2, 1)))
    rel_case('count 2.7 uses two targets', {6, [0 2.7 0 1 99], 2}, result([3; 3]))
    rel_case('positions 3.9 and -0.5', {6, [0 2 3.9 -0.5], 4}, result([3; 0; 0; 3]))
    rel_case('skipped row with NaN value', {[NaN; 5], [0 0 0; 0 1 1], 2}, result([0; 5]))
    rel_case('T 2x5x1 and 2x1x5 address alike', {v, reshape(T, 2, 1, 5), 4}, result(S))
    rel_case('four arguments', {v, T, 4, 4}, id('tooManyInputs'))
    rel_case('four arguments, no result', {v, T, 4, 'x'}, id('tooManyInputs'), 'nargout', 0)
    rel_case('two results', {v, T, 4}, id('tooManyOutputs'), 'nargout', 2)
    rel_case('no result asked for', {v, T, 4}, @(o, a, b) '', 'nargout', 0)
    rel_case('L [4 99]: element 0 only', {v, T, [4 99]}, result(S))
  }'];
end

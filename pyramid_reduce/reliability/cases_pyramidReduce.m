function cases = cases_pyramidReduce()
%CASES_PYRAMIDREDUCE  Bad and borderline inputs of B = pyramidReduce(A).
  m = 'pyramidReduce';
  id = @(reason) [m ':' reason];
  A = reshape(1:144, 12, 12);           % large enough for the reduce path
  cases = {rel_case('no arguments', {}, id('notEnoughInputs'))};
  cases = [cases, rel_wrong_classes(m, {A}, {'A'})];
  cases = [cases, rel_wrong_classes(m, {[]}, {'empty A'})];
  cases = [cases, {
    rel_case('A 12x12x2', {ones(12, 12, 2)}, id('notMatrix'))
    rel_case('A 0x0x3', {zeros(0, 0, 3)}, id('notMatrix'))
    rel_case('A 11x11x1x2', {ones(11, 11, 1, 2)}, id('notMatrix'))
    rel_case('A 2^31 x 0', {zeros(2^31, 0)}, id('tooLarge'))
    rel_case('A 0 x 2^31', {zeros(0, 2^31)}, id('tooLarge'))
    rel_case('A 2^32 x 0 (low 32 bits 0)', {zeros(2^32, 0)}, id('tooLarge'))
    rel_case('A (2^32+12) x 0', {zeros(2^32 + 12, 0)}, id('tooLarge'))
    % Valid by definition.
    rel_case('A 0x0 comes back', {[]}, @(o, a, b) bitsProblem(o{1}, zeros(0, 0), 'B'))
    rel_case('A 0x15 comes back', {zeros(0, 15)}, @(o, a, b) bitsProblem(o{1}, zeros(0, 15), 'B'))
    rel_case('A 15x0 comes back', {zeros(15, 0)}, @(o, a, b) bitsProblem(o{1}, zeros(15, 0), 'B'))
    rel_case('A 10x12 with NaN, Inf, -0 copied', {[NaN Inf -Inf -0 repmat(0.1, 1, 8); ones(9, 12)]}, ...
             @(o, a, b) bitsProblem(o{1}, b{1}, 'B'))
    rel_case('two arguments', {A, 3}, id('tooManyInputs'))
    rel_case('two arguments, no result', {A, 'x'}, id('tooManyInputs'), 'nargout', 0)
    rel_case('two results', {A}, id('tooManyOutputs'), 'nargout', 2)
    rel_case('no result asked for', {A}, @(o, a, b) '', 'nargout', 0)
    rel_case('NaN and Inf on the reduce path', {[NaN(11, 1) Inf(11, 1) ones(11, 10)]}, ...
             @(o, a, b) reducedShapeProblem(o{1}, [5 6]))
    rel_case('1e40 enters as Inf', {[1e40 * ones(12, 1) ones(12, 11)]}, ...
             @(o, a, b) infProblem(o{1}))
  }'];
end

function p = reducedShapeProblem(B, shape)
  p = '';
  if ! isequal(size(B), shape)
    p = sprintf('B is %s, expected %s', mat2str(size(B)), mat2str(shape));
  elseif ! isequaln(double(single(B)), B)
    p = 'B holds values that are not single-precision numbers';
  end
end

function p = infProblem(B)
  p = reducedShapeProblem(B, [6 6]);
  if isempty(p) && ! all(isinf(B(:, 1)))
    p = 'column 1 of B is not infinite';
  end
end

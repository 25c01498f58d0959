function cases = cases_normalizeColumns()
%CASES_NORMALIZECOLUMNS  Bad and borderline inputs of B = normalizeColumns(A),
%   which leaves A alone, and of normalizeColumns(A), which writes A in place:
%   every rejected call must leave A unchanged.
  m = 'normalizeColumns';
  id = @(reason) [m ':' reason];
  A = [1 2; 3 4; 5 -6];
  Q = [1/9 2/0; 3/9 4/0; 5/9 -6/0];     % column sums 9 and +0
  cases = {
    rel_case('no arguments', {}, id('notEnoughInputs'), 'nargout', 0)
    rel_case('two arguments', {A, A}, id('tooManyInputs'), 'nargout', 0)
    rel_case('two arguments, one result', {A, 'x'}, id('tooManyInputs'))
    rel_case('two results', {A}, id('tooManyOutputs'), 'nargout', 2)
    rel_case('two arguments, two results', {A, A}, id('tooManyOutputs'), 'nargout', 2)
  }';
  wrong = [rel_wrong_classes(m, {A}, {'A'}), rel_wrong_classes(m, {[]}, {'empty A'})];
  cases = [cases, cellfun(@(c) setfield(c, 'nargout', 0), wrong, 'UniformOutput', false)];
  inplace = @(name, args, check, varargin) rel_case(name, args, check, 'nargout', 0, ...
                                                    'inplace', 1, varargin{:});
  cases = [cases, {
    rel_case('A 2^31 x 0', {zeros(2^31, 0)}, id('tooLarge'), 'nargout', 0)
    rel_case('A 0 x 2^31', {zeros(0, 2^31)}, id('tooLarge'), 'nargout', 0)
    rel_case('A 2^32 x 0 (low 32 bits 0)', {zeros(2^32, 0)}, id('tooLarge'), 'nargout', 0)
    rel_case('A (2^32+3) x 0', {zeros(2^32 + 3, 0)}, id('tooLarge'), 'nargout', 0)
    rel_case('A 0 x 2^31 x 2', {zeros(0, 2^31, 2)}, id('tooLarge'), 'nargout', 0)
    % Valid by definition.
    inplace('A 0x0 untouched', {[]}, @(o, a, b) bitsProblem(a{1}, [], 'A'))
    inplace('A 0x3 untouched', {zeros(0, 3)}, @(o, a, b) bitsProblem(a{1}, zeros(0, 3), 'A'))
    inplace('A 3x0 untouched', {zeros(3, 0)}, @(o, a, b) bitsProblem(a{1}, zeros(3, 0), 'A'))
    inplace('zero sum gives Inf, -Inf, NaN', {A}, @(o, a, b) bitsProblem(a{1}, Q, 'A'))
    inplace('one row: x / x, NaN for 0, Inf, NaN', {[0 Inf -Inf NaN 2]}, ...
            @(o, a, b) bitsProblem(a{1}, b{1} ./ b{1}, 'A'))
    inplace('A 3x1x2 read as 3x2', {reshape(A, 3, 1, 2)}, ...
            @(o, a, b) bitsProblem(a{1}, reshape(Q, 3, 1, 2), 'A'))
    % The value form: B holds the quotients, A is only read.
    rel_case('B = normalizeColumns(A)', {A}, @(o, a, b) bitsProblem(o{1}, Q, 'B'))
    rel_case('B of a 3x1x2 A is 3x1x2', {reshape(A, 3, 1, 2)}, ...
             @(o, a, b) bitsProblem(o{1}, reshape(Q, 3, 1, 2), 'B'))
    rel_case('B of one row: NaN for 0, Inf, NaN', {[0 Inf -Inf NaN 2 -0]}, ...
             @(o, a, b) bitsProblem(o{1}, b{1} ./ b{1}, 'B'))
    rel_case('B of a 0x3 A is 0x3', {zeros(0, 3)}, @(o, a, b) bitsProblem(o{1}, zeros(0, 3), 'B'))
    rel_case('B of a 3x0x2 A is 3x0x2', {zeros(3, 0, 2)}, ...
             @(o, a, b) bitsProblem(o{1}, zeros(3, 0, 2), 'B'))
  }'];
end

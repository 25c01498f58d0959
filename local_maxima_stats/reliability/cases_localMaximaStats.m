function cases = cases_localMaximaStats()
%CASES_LOCALMAXIMASTATS  Bad and borderline inputs of [mean, count, sum] =
%   localMaximaStats(A, t).
  m = 'localMaximaStats';
  id = @(reason) [m ':' reason];
  A = magic(4);
  stats = @(mean, count, sum) @(o, a, b) rel_results_problem(o, [mean count sum]);
  three = {'nargout', 3};
  cases = {
    rel_case('no arguments', {}, id('notEnoughInputs'))
    rel_case('one argument (one too few)', {A}, id('notEnoughInputs'))
  }';
  cases = [cases, rel_wrong_classes(m, {A, 1}, {'A', 't'})];
  cases = [cases, {
    rel_case('t empty', {A, []}, id('emptyArgument'))
    rel_case('t 0x3', {A, zeros(0, 3)}, id('emptyArgument'))
    rel_case('A 4x4x2', {ones(4, 4, 2), 0}, id('notMatrix'))
    rel_case('A 0x0x2', {zeros(0, 0, 2), 0}, id('notMatrix'))
    rel_case('A 2^31 x 0', {zeros(2^31, 0), 0}, id('tooLarge'))
    rel_case('A 0 x 2^31', {zeros(0, 2^31), 0}, id('tooLarge'))
    rel_case('A 2^32 x 0 (low 32 bits 0)', {zeros(2^32, 0), 0}, id('tooLarge'))
    rel_case('A (2^32+5) x 0 (low 32 bits 5)', {zeros(2^32 + 5, 0), 0}, id('tooLarge'))
    % Valid by definition.
    rel_case('A 0x0: no interior', {[], 0}, stats(0, 0, 0), three{:})
    rel_case('A 2x5: no interior', {ones(2, 5), 0}, stats(0, 0, 0), three{:})
    rel_case('A 5x2: no interior', {ones(5, 2), 0}, stats(0, 0, 0), three{:})
    rel_case('A 3x3: the centre only', {[0 0 0; 0 2 0; 0 0 0], 1}, stats(2, 1, 2), three{:})
    rel_case('NaN threshold: no maximum', {ones(4), NaN}, stats(0, 0, 0), three{:})
    rel_case('NaN element blocks its neighbours', {[0 0 0 0; 0 1 NaN 0; 0 1 1 0; 0 0 0 0], 0}, ...
             stats(1, 1, 1), three{:})
    rel_case('t [5 99]: element 0 only', {A, [5 99]}, stats(11, 1, 11), three{:})
    rel_case('t 1x1x2: element 0 only', {A, cat(3, 5, 99)}, stats(11, 1, 11), three{:})
    rel_case('negative sum gives mean 0', {-ones(3), -5}, stats(0, 1, -1), three{:})
    rel_case('Inf and -Inf maxima: NaN sum, mean 0', {[-Inf(1, 5); -Inf Inf -Inf -Inf -Inf; -Inf(1, 5)], -Inf}, ...
             stats(0, 2, Inf + -Inf), three{:})   % the default NaN of the addition
    rel_case('three arguments', {A, 5, 'x'}, id('tooManyInputs'), three{:})
    rel_case('three arguments, no result', {A, 5, 5}, id('tooManyInputs'), 'nargout', 0)
    rel_case('no result asked for', {A, 5}, @(o, a, b) '', 'nargout', 0)
    rel_case('one result asked for', {A, 5}, stats(11, [], []), 'nargout', 1)
    rel_case('two results asked for', {A, 5}, stats(11, 1, []), 'nargout', 2)
    rel_case('four results', {A, 5}, id('tooManyOutputs'), 'nargout', 4)
  }'];
end


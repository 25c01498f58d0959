function p = rel_results_problem(out, expected)
%REL_RESULTS_PROBLEM  '' when out{k} has the size and bits of expected(k) for
%   every k of the numeric vector expected (1 x 1 results); otherwise a text
%   naming the first result that differs.
  p = '';
  for k = 1:numel(expected)
    p = bitsProblem(out{k}, expected(k), sprintf('result %d', k));
    if ! isempty(p)
      return;
    end
  end
end

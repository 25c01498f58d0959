function problem = rel_bits_problem(actual, expected, what)
%REL_BITS_PROBLEM  '' when actual is a double array of expected's size and
%   bits; otherwise a text naming what differs.
  problem = '';
  if ! isa(actual, 'double')
    problem = sprintf('%s is %s, expected double', what, class(actual));
  elseif ! isequal(size(actual), size(expected))
    problem = sprintf('%s is %s, expected %s', what, mat2str(size(actual)), ...
                      mat2str(size(expected)));
  else
    a = typecast(actual(:), 'uint64');
    e = typecast(double(expected(:)), 'uint64');
    k = find(a != e, 1);
    if ! isempty(k)
      problem = sprintf('%s(%d) is %.17g, expected %.17g', what, k, actual(k), expected(k));
    end
  end
end
